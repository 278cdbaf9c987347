#include "support/Fixtures.h"

#include "platform/runtime/Queue.h"

using namespace platform::runtime;
using platform::text::Decimal;

namespace {

struct Line {
    qint32 id = 0;
    QString account;
    Decimal amount;
    quint8 flag = 0;
    int day = 0;
    int time = 0;

    static const QList<QueueField<Line>> &queueFields()
    {
        static const QList<QueueField<Line>> fields{
            numberField("ID", &Line::id),        textField("KONTO", &Line::account, 5),
            decimalField("KWOTA", &Line::amount, 2), numberField("FLAGA", &Line::flag),
            dayField("DATA", &Line::day),          timeField("CZAS", &Line::time)};
        return fields;
    }
};

} // namespace

TEST(QueueTest, GenericCodeSeesTheFieldsInDeclarationOrder)
{
    Queue<Line> queue;
    queue.append({7, QStringLiteral("201-1"), Decimal::fromUnits(-12345, 2), 1, 74000, 360001});
    const QueueAccess &access = queue;

    ASSERT_EQ(access.fieldCount(), 6);
    EXPECT_EQ(access.recordCount(), 1);
    const struct {
        const char *name;
        FieldType type;
        const char *text;
    } expected[] = {{"ID", FieldType::Number, "7"},    {"KONTO", FieldType::Text, "201-1"},
                    {"KWOTA", FieldType::Decimal, "-123.45"}, {"FLAGA", FieldType::Number, "1"},
                    {"DATA", FieldType::Day, "74000"}, {"CZAS", FieldType::Time, "360001"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(access.fieldName(i), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(access.fieldType(i), expected[i].type) << expected[i].name;
        EXPECT_EQ(access.fieldText(0, i), QString::fromLatin1(expected[i].text)) << expected[i].name;
    }
}

TEST(QueueTest, TextsAreConvertedToTheFieldTypeAsTheRuntimeAssignsThem)
{
    const struct {
        int field;
        const char *text;
        const char *readBack;
    } cases[] = {
        {0, "42", "42"},           {0, " -3 ", "-3"},         {0, "12.7", "12"}, // whole numbers drop decimals
        {0, "abc", "0"},           {0, "", "0"},              {1, "1234567", "12345"}, // cut to the field's size
        {1, "", ""},               {2, "1234.5", "1234.50"}, {2, "0.125", "0.13"},    // half away from zero
        {2, "-0.125", "-0.13"},    {2, "x", "0.00"},          {3, "1", "1"},
        {4, "74000", "74000"},     {5, "", "0"},
    };
    Queue<Line> queue;
    QueueAccess &access = queue;
    for (const auto &c : cases) {
        const qsizetype record = access.appendRecord();
        access.setFieldText(record, c.field, QString::fromUtf8(c.text));
        EXPECT_EQ(access.fieldText(record, c.field), QString::fromUtf8(c.readBack))
            << access.fieldName(c.field).toStdString() << " = '" << c.text << "'";
    }
    EXPECT_EQ(queue.size(), std::size(cases));
    EXPECT_EQ(queue[8].amount, Decimal::fromUnits(13, 2));

    access.clearRecords();
    EXPECT_TRUE(queue.isEmpty());
}
