#include "ReturnInHand.h"

#include "platform/sql/SqlError.h"

#include <QCoreApplication>
#include <QThread>

namespace kesta4::vat7 {

namespace {

QList<BoxDefinition> buildBoxes()
{
    QList<BoxDefinition> boxes;
    auto add = [&boxes](int number, BoxType type, int width) { boxes.append({QString::number(number), type, width}); };
    add(1, BoxType::Text, 255);
    add(4, BoxType::FixedText, 2);
    add(5, BoxType::FixedText, 4);
    for (int n = 6; n <= 86; ++n) {
        if (n >= 28 && n <= 56)
            add(n, BoxType::Amount, 0);
        else if (n == 23)
            add(n, BoxType::Text, 264);
        else if (n == 70)
            add(n, BoxType::Text, 30);
        else if (n == 71)
            add(n, BoxType::Text, 40);
        else if (n == 86)
            add(n, BoxType::Text, 85);
        else
            add(n, BoxType::Text, 255);
    }
    boxes.append({QStringLiteral("20a"), BoxType::Text, 255});
    for (int n = 41; n <= 48; ++n)
        boxes.append({QStringLiteral("%1a").arg(n), BoxType::Amount, 0});
    return boxes;
}

QList<AnnexFieldDefinition> buildAnnex(const QString &annex, std::initializer_list<std::pair<int, int>> fieldsAndWidths)
{
    QList<AnnexFieldDefinition> fields;
    for (const auto &[field, width] : fieldsAndWidths)
        fields.append({annex, field, width});
    return fields;
}

QString annexKey(const QString &annex, int field) { return annex + QLatin1Char(':') + QString::number(field); }

} // namespace

const QList<BoxDefinition> &boxDefinitions()
{
    static const QList<BoxDefinition> boxes = buildBoxes();
    return boxes;
}

const BoxDefinition *boxDefinition(const QString &field)
{
    static const QHash<QString, const BoxDefinition *> index = [] {
        QHash<QString, const BoxDefinition *> map;
        for (const BoxDefinition &box : boxDefinitions())
            map.insert(box.field, &box);
        return map;
    }();
    return index.value(field.toLower(), nullptr);
}

const QList<AnnexFieldDefinition> &annexFields(const QString &annex)
{
    static const QHash<QString, QList<AnnexFieldDefinition>> annexes{
        {kAnnexZT, buildAnnex(kAnnexZT, {{1, 19}, {4, 200}, {5, 200}, {6, 200}, {7, 200}, {8, 200}, {9, 200}, {10, 200}, {11, 3000}})},
        {kAnnexZZ, buildAnnex(kAnnexZZ, {{1, 20}, {4, 200}, {5, 200}, {6, 200}, {7, 200}, {8, 1000}, {9, 200}, {10, 3000}})},
        {kAnnexZU, buildAnnex(kAnnexZU, {{1, 20}, {2, 20}, {5, 200}, {6, 200}, {7, 200}, {8, 200}, {9, 200}, {10, 200},
                                         {11, 200}, {12, 200}, {13, 3000}})},
        {kAnnexZD, buildAnnex(kAnnexZD, {{1, 200}, {4, 200}, {5, 255}, {6, 200}, {7, 200}, {8, 200}, {9, 300}, {10, 300},
                                         {11, 300}})},
    };
    static const QList<AnnexFieldDefinition> none;
    const auto it = annexes.constFind(annex);
    return it == annexes.constEnd() ? none : *it;
}

const AnnexFieldDefinition *annexField(const QString &annex, int field)
{
    for (const AnnexFieldDefinition &definition : annexFields(annex))
        if (definition.field == field)
            return &definition;
    return nullptr;
}

bool VatRateQueue::selectByName(const QString &name)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].NAZWA == name) {
            current = i;
            return true;
        }
    return false;
}

QString ReturnInHand::text(const QString &field) const
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box)
        return {};
    if (box->type == BoxType::Amount)
        return m_amounts.value(box->field).toString(2);
    const QString value = m_texts.value(box->field);
    return box->type == BoxType::FixedText && value.size() < box->width ? value.leftJustified(box->width) : value;
}

Decimal ReturnInHand::amount(const QString &field) const
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box)
        return {};
    if (box->type == BoxType::Amount)
        return m_amounts.value(box->field).rounded(2);
    return Decimal::fromText(m_texts.value(box->field).trimmed()).rounded(2);
}

bool ReturnInHand::setText(const QString &field, const QString &value)
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box)
        return false;
    if (box->type == BoxType::Amount) {
        const QString trimmed = value.trimmed();
        if (trimmed.isEmpty()) {
            m_amounts.insert(box->field, Decimal());
            return true;
        }
        const auto parsed = Decimal::parse(trimmed);
        if (!parsed)
            return false;
        m_amounts.insert(box->field, parsed->rounded(2));
        return true;
    }
    m_texts.insert(box->field, box->type == BoxType::FixedText ? value.leftJustified(box->width) : value);
    return true;
}

bool ReturnInHand::setAmount(const QString &field, const Decimal &value)
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box || box->type != BoxType::Amount)
        return false;
    m_amounts.insert(box->field, value.rounded(2));
    return true;
}

QString ReturnInHand::annex(const QString &annex, int field) const { return m_annexes.value(annexKey(annex, field)); }

bool ReturnInHand::setAnnex(const QString &annex, int field, const QString &value)
{
    if (!annexField(annex, field))
        return false;
    m_annexes.insert(annexKey(annex, field), value);
    return true;
}

void ReturnInHand::clearValues()
{
    m_texts.clear();
    m_amounts.clear();
    m_annexes.clear();
    GVZDQ.clear();
}

void ReturnInHand::startNew(int templateId)
{
    clearValues();
    GLO_ID_DEKLARACJE_NAG = 0;
    GLO_ID_DEKLARACJE_WZORZEC = templateId;
}

ReturnInHand ReturnInHand::emptied() const
{
    ReturnInHand copy = *this;
    copy.clearValues();
    return copy;
}

ReturnInHand &returnInHand()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static ReturnInHand hand;
    return hand;
}

QList<PaymentListEntry> &GLO_ZAPLATY_Q()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static QList<PaymentListEntry> list;
    return list;
}

PaymentSums OBLICZ_SUME_ZAPLAT(platform::sql::Database &db, int firm, int period, int day, int user)
{
    PaymentSums sums;
    try {
        const platform::sql::Rows row = db.call(QStringLiteral("OBLICZ_SUME_ZAPLAT"), {firm, period, day, user});
        const QueryAnswer answer = QueryAnswer::of(row);
        sums.gross = answer.decimal(0);
        sums.vat = answer.decimal(1);
    } catch (const platform::sql::SqlError &e) {
        sums.error = e.text().isEmpty() ? QStringLiteral("Nie udało się wyliczyć sumy zapłat.") : e.text();
    }
    return sums;
}

} // namespace kesta4::vat7
