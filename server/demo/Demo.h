#pragma once

#include "platform/sql/Database.h"

#include <functional>

namespace server::demo {

// The demonstration firm is filled in steps, one per part of the system that
// brings its own tables; the steps run in order inside one transaction.
struct DemoStep {
    int order = 0;
    QString name;
    std::function<void(platform::sql::Database &)> fill;
};

struct DemoStepRegistrar {
    explicit DemoStepRegistrar(DemoStep step);
};

constexpr int kDemoFirm = 1;
constexpr int kDemoYear = 1;
constexpr int kDemoUser = 1;
// A second firm: a small taxpayer settling VAT quarterly on the cash method.
constexpr int kCashMethodFirm = 2;
constexpr int kCashMethodYear = 2;

bool hasAnyFirm(platform::sql::Database &db);
// Creates the demonstration firm; throws SqlError and leaves nothing on failure.
void createDemoFirm(platform::sql::Database &db);
// Creates it when the database holds no firm yet; true when it did.
bool ensureDemoFirm(platform::sql::Database &db);

} // namespace server::demo
