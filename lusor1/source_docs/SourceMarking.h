#pragma once

#include "platform/ui/SqlBrowseModel.h"

#include <QList>
#include <QString>
#include <QVariantList>

// What the source-document browsers share: the browser id they mark under,
// the display range of the library, the marks on the server, conditions with
// their bound values and the document-kind tree.
namespace lusor1 {

// Browser ids of the source-document windows.
enum SourceBrowser : int { TradeBrowser = 201, WarehouseBrowser = 202, FinancialBrowser = 203, CashBankBrowser = 204 };

// The browser id under which the open document window marks; the quick-posting
// window sets it before it opens one.
extern int GLO_ID_BROWSERA;

// The display range of the library, written only by a confirmed PYTAJOZAKRESDAT.
extern int GLO_ZAKRES_TRYB; // position 1-23 of the confirmed choice; 0 = never confirmed
extern int GLO_ZAKRES_OD;
extern int GLO_ZAKRES_DO;
extern QString GLO_ZAKRES_OPIS;

// A WHERE fragment on the list's table (alias A) with the values its "?" stand for.
struct SqlCondition {
    QString text;
    QVariantList values;

    bool isEmpty() const { return text.trimmed().isEmpty(); }
    // The fragment with its values written in as literals, for callers that
    // take SQL text; strings go through the one quoting helper.
    QString literalText() const;
};

// The text without its trailing blanks (values arrive blank-padded).
QString withoutTrailingBlanks(QString text);

// The fragments without trailing blanks, joined with " AND " when both hold text.
QString DODAJKOMPONENTFILTRA(const QString &first, const QString &second);
SqlCondition DODAJKOMPONENTFILTRA(const SqlCondition &first, const SqlCondition &second);

// "column LIKE ?" tests of typed text that match it as typed: the case is
// ignored, and "%", "_" and "\" match themselves (escaped with "\").
SqlCondition containsText(const QString &column, const QString &text);
SqlCondition startsWithText(const QString &column, const QString &text);

// Adds one mark on the server (VQ_TlvZaznacz) or removes it (VQ_TlvOdznacz);
// true when the server holds what was asked. A failed call shows nothing and
// answers false; lastMarkError() tells why.
bool VQ_ZAZNACZDOKSQL(int browser, qint64 element);
bool VQ_ODZNACZDOKSQL(int browser, qint64 element);
QString lastMarkError();

// The marks column of a document list under the browser id: each new mark is
// one server call; a mark the server did not store stays off the screen, and
// the window learns how many were refused.
class SourceMarks {
public:
    explicit SourceMarks(int browser);

    int browser() const { return m_browser; }
    platform::ui::BrowseMarks browseMarks();
    // Marks of this user under the browser id, as the server holds them.
    int count() const;
    // Refusals since the last take, with the last reason.
    int takeRefused(QString *reason = nullptr);

private:
    int m_browser;
    int m_refused = 0;
    QString m_reason;
};

// One node of a document-kind tree.
struct TreeNode {
    QString name;
    int level = 1;         // POZIOM; negative while the node is contracted
    QString address;       // ADRES
    SqlCondition definition;
    QString signature;
};

// One row of a firm's document types as the kind trees read it (NAZWA, the
// kind, SYGNATURA, KOLEJNOSC, ID_TYPU), trailing blanks cut.
struct DocumentTypeRow {
    QString name;
    QString kind;
    QString signature;
    int order = 0;
    qint64 id = 0;
};
QList<DocumentTypeRow> documentTypeRows(const QList<QVariantList> &rows);

// The tree condition of a node: its own condition with the conditions of its
// ancestors in front, from the top one down. The ancestor at level L-1 is the
// first node whose address is the node's address cut to `prefix(L-1)`
// characters.
SqlCondition nodeCondition(const QList<TreeNode> &tree, int node, int (*prefix)(int level));
// The address schemes: the trade tree gives level L an address of L
// characters, the warehouse tree L-1 (its first node keeps a blank address).
int tradeAddressLength(int level);
int warehouseAddressLength(int level);
// Gives nodes first … last-1 their addresses by the scheme.
void assignAddresses(QList<TreeNode> &tree, int first, int last, int (*length)(int level));

} // namespace lusor1
