/*
 * Reads a line-based description of a printed form into a LayoutFile. words() splits a line,
 * Directive sorts the words into positional values and options, and Reader::apply() changes the
 * layout built so far, so line order matters: a later line can move, hide, retext or drop what an
 * earlier or included one laid. Errors travel as LayoutError, get their place in Reader::read()
 * and end in readLayout() as an empty optional. Grids are expanded after all lines are read,
 * because their cells follow from the final fields of the band.
 */
#include "LayoutFile.h"

#include <QFile>
#include <QMap>

#include <algorithm>
#include <QHash>
#include <QStringList>

namespace platform::report {

namespace {

// The first layout has depth 0, so eight nested includes pass and a ninth fails. A layout that
// includes itself therefore ends in an error instead of endless recursion.
constexpr int kMaxIncludeDepth = 8;

struct LayoutError {
    QString text;
};

struct Word {
    QString text;
    bool quoted = false; // a quoted text is never an option, whatever it holds
};

// A line's words: blanks separate them, double quotes keep a text whole ("" is one quote).
QList<Word> words(const QString &line)
{
    QList<Word> out;
    QString current;
    // Kept apart from current, because a quoted empty text is a word too: current is empty then,
    // yet the word must count as a positional value.
    bool inWord = false;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one: "a""b" gives a"b. The second one
                // is skipped, or it would close the text.
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // One quote anywhere marks the whole word, so name="a b" becomes a positional value
            // and not an option.
            wasQuoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                out << Word{current, wasQuoted};
            current.clear();
            inWord = false;
            wasQuoted = false;
        } else if (c == QLatin1Char('#') && !inWord) {
            // A # starts a comment where a word could begin; inside a word, as in a#b, it is an
            // ordinary character.
            break;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (quoted)
        throw LayoutError{QStringLiteral("niezamknięty cudzysłów")};
    if (inWord)
        out << Word{current, wasQuoted};
    return out;
}

FontSpec fontOf(const QString &text)
{
    // Arial/8/b/i gives the family Arial, 8 points, bold and italic; b and i may stand in either
    // order. The size is required: with "Arial" alone ok stays false and the font is refused.
    const QStringList parts = text.split(QLatin1Char('/'));
    bool ok = false;
    FontSpec font;
    if (parts.size() >= 2)
        font.points = parts[1].toDouble(&ok);
    if (!ok || parts[0].isEmpty() || font.points <= 0)
        throw LayoutError{QStringLiteral("zła czcionka \"%1\"").arg(text)};
    font.family = parts[0];
    for (qsizetype i = 2; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String("b"))
            font.bold = true;
        else if (parts[i] == QLatin1String("i"))
            font.italic = true;
        else
            throw LayoutError{QStringLiteral("zła czcionka \"%1\"").arg(text)};
    }
    return font;
}

double numberOf(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw LayoutError{QStringLiteral("\"%1\" nie jest liczbą").arg(text)};
    return value;
}

Qt::Alignment alignmentOf(const QString &text)
{
    if (text == QLatin1String("l"))
        return Qt::AlignLeft;
    if (text == QLatin1String("r"))
        return Qt::AlignRight;
    if (text == QLatin1String("c"))
        return Qt::AlignHCenter;
    throw LayoutError{QStringLiteral("złe wyrównanie \"%1\"").arg(text)};
}

// One directive: its positional words, then its key=value options.
class Directive {
public:
    // The first word is the keyword, so it stays positional even with an equals sign in it. An
    // option is cut at its first equals sign: name=a=b has the key name and the value a=b. When a
    // key is repeated, the last value holds.
    explicit Directive(const QList<Word> &all)
    {
        for (const Word &w : all) {
            const qsizetype eq = w.quoted ? -1 : w.text.indexOf(QLatin1Char('='));
            if (eq > 0 && !m_positional.isEmpty())
                m_options.insert(w.text.left(eq), w.text.mid(eq + 1));
            else
                m_positional << w.text;
        }
    }
    QString keyword() const { return m_positional.value(0); }
    // The keyword is not counted: "band head 500" has two values.
    qsizetype count() const { return m_positional.size() - 1; }
    // A negative most means no upper limit, as hide and drop use it for their lists of names.
    void need(qsizetype least, qsizetype most = -1) const
    {
        if (count() < least || (most >= 0 && count() > most))
            throw LayoutError{QStringLiteral("zła liczba wartości w \"%1\"").arg(keyword())};
    }
    QString word(qsizetype i) const { return m_positional.value(i + 1); }
    double number(qsizetype i) const { return numberOf(word(i)); }
    QStringList rest(qsizetype from) const { return m_positional.mid(from + 1); }
    // Takes the option out of the map, so that whatever is left when noOtherOptions() runs is a
    // key nobody asked for.
    std::optional<QString> option(const QString &key)
    {
        if (!m_options.contains(key))
            return std::nullopt;
        return m_options.take(key);
    }
    void noOtherOptions() const
    {
        if (!m_options.isEmpty())
            throw LayoutError{QStringLiteral("nieznana opcja \"%1\"").arg(m_options.firstKey())};
    }

private:
    QStringList m_positional;
    QMap<QString, QString> m_options;
};

// One Reader serves a layout and all its includes. They share the result, the current band, the
// box numbers and the grids, so an included layout continues the state of the one that includes
// it.
class Reader {
public:
    Reader(const std::function<QString(const QString &)> &load) : m_load(load) {}

    void read(const QString &name, int depth)
    {
        if (depth > kMaxIncludeDepth)
            throw LayoutError{QStringLiteral("zbyt głębokie włączanie układów (%1)").arg(name)};
        const QString text = m_load(name);
        // The loader has no other way to report a failure, so an empty text counts as a missing
        // layout.
        if (text.isEmpty())
            throw LayoutError{QStringLiteral("brak układu \"%1\"").arg(name)};
        // A carriage return left at a line's end does no harm outside quotes: words() treats it as
        // a blank.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            try {
                const QList<Word> all = words(lines[i]);
                if (!all.isEmpty())
                    apply(Directive(all), depth);
            } catch (LayoutError &e) {
                if (!e.text.startsWith(QLatin1Char('[')))
                    e.text = QStringLiteral("[%1:%2] %3").arg(name).arg(i + 1).arg(e.text);
                throw;
            }
        }
    }

    LayoutFile result;

private:
    // The band is looked up by name on each call instead of being held by pointer, since adding a
    // band may move the others in memory.
    Band &band()
    {
        Band *b = m_band.isEmpty() ? nullptr : result.layout.band(m_band);
        if (!b)
            throw LayoutError{QStringLiteral("kontrolka przed pierwszym pasmem")};
        return *b;
    }

    // The common end of the drawing directives. It reads the options they share and then refuses
    // the rest, so a directive must take its own options before calling this.
    void add(Control control, Directive &d)
    {
        if (const auto font = d.option(QStringLiteral("font")))
            control.font = fontOf(*font);
        if (const auto align = d.option(QStringLiteral("align")))
            control.align = alignmentOf(*align);
        d.noOtherOptions();
        band().controls << control;
    }

    // Searches all bands, not just the current one, so a field laid again in another band leaves
    // its old place.
    void removeWhere(const std::function<bool(const Control &)> &match)
    {
        for (Band &b : result.layout.bands)
            b.controls.removeIf(match);
    }

    // The directive comes by value because option() uses it up.
    void apply(Directive d, int depth)
    {
        ReportLayout &layout = result.layout;
        const QString key = d.keyword();
        if (key == QLatin1String("include")) {
            d.need(1, 1);
            // The included lines act on this same Reader. A band opened there is still the current
            // one when the including layout goes on.
            read(d.word(0), depth + 1);
        } else if (key == QLatin1String("unit")) {
            d.need(1, 1);
            if (d.word(0) == QLatin1String("mil"))
                layout.unit = Unit::Mil;
            else if (d.word(0) == QLatin1String("mm"))
                layout.unit = Unit::Millimetre;
            else
                throw LayoutError{QStringLiteral("nieznana jednostka \"%1\"").arg(d.word(0))};
        } else if (key == QLatin1String("detail")) {
            d.need(4, 4);
            layout.detail = QRectF(d.number(0), d.number(1), d.number(2), d.number(3));
        } else if (key == QLatin1String("font")) {
            d.need(1, 1);
            layout.font = fontOf(d.word(0));
        } else if (key == QLatin1String("job")) {
            d.need(1, 1);
            layout.jobName = d.word(0);
        } else if (key == QLatin1String("title")) {
            d.need(1, 2);
            layout.title = d.word(0);
            // A title without a second value clears the variant title an included layout may have
            // set.
            result.variantTitle = d.count() == 2 ? d.word(1) : QString();
        } else if (key == QLatin1String("band")) {
            d.need(2, 3);
            m_band = d.word(0);
            // Naming a known band reopens it: its controls stay, the height is set anew, and the
            // font changes when one is given. The controls that follow are added to it.
            Band *existing = layout.band(m_band);
            Band &b = existing ? *existing : layout.bands.emplace_back(Band{m_band});
            b.height = d.number(1);
            if (d.count() == 3)
                b.font = fontOf(d.word(2));
        } else if (key == QLatin1String("text")) {
            d.need(4, 4);
            Control c = text(d.number(0), d.number(1), d.number(2), d.word(3));
            if (const auto name = d.option(QStringLiteral("name")))
                c.name = *name;
            add(c, d);
        } else if (key == QLatin1String("field")) {
            d.need(5, 5);
            const QString name = d.word(0);
            // A field laid again is the same value moved or restyled.
            removeWhere([&](const Control &c) { return c.kind == ControlKind::Text && c.name == name && c.text.isEmpty(); });
            Control c = field(name, d.number(1), d.number(2), d.number(3), d.word(4));
            if (const auto height = d.option(QStringLiteral("h")))
                c.rect.setHeight(numberOf(*height));
            // The number is kept by field name and outlives the control, so a field laid again
            // without box= still has its number when the grid is expanded.
            if (const auto number = d.option(QStringLiteral("box")))
                m_boxNumbers.insert(name, *number);
            // small=8:Arial/6 sets smallAbove to 8 and smallFont to Arial at 6 points. The number
            // before the colon loses any decimals.
            if (const auto small = d.option(QStringLiteral("small"))) {
                const qsizetype colon = small->indexOf(QLatin1Char(':'));
                if (colon <= 0)
                    throw LayoutError{QStringLiteral("zła opcja small=\"%1\"").arg(*small)};
                c.smallAbove = int(numberOf(small->left(colon)));
                c.smallFont = fontOf(small->mid(colon + 1));
            }
            add(c, d);
        } else if (key == QLatin1String("box")) {
            d.need(4, 4);
            QColor fill;
            if (const auto f = d.option(QStringLiteral("fill"))) {
                // The colour is written without its #: fill=E3E3E3 becomes #E3E3E3. Without the
                // option fill stays an invalid QColor, which box() receives as it is.
                fill = QColor(QLatin1Char('#') + *f);
                if (!fill.isValid())
                    throw LayoutError{QStringLiteral("zły kolor \"%1\"").arg(*f)};
            }
            bool frame = true;
            // Just the exact value 0 turns the frame off; any other text leaves it on.
            if (const auto f = d.option(QStringLiteral("frame")))
                frame = *f != QLatin1String("0");
            Control c = box(d.number(0), d.number(1), d.number(2), d.number(3), fill, frame);
            if (const auto pen = d.option(QStringLiteral("pen")))
                c.pen = numberOf(*pen);
            if (const auto name = d.option(QStringLiteral("name")))
                c.name = *name;
            add(c, d);
        } else if (key == QLatin1String("line")) {
            d.need(4, 4);
            Control c = line(d.number(0), d.number(1), d.number(2), d.number(3));
            if (const auto pen = d.option(QStringLiteral("pen")))
                c.pen = numberOf(*pen);
            if (const auto name = d.option(QStringLiteral("name")))
                c.name = *name;
            add(c, d);
        } else if (key == QLatin1String("radio")) {
            d.need(5, 5);
            add(radio(d.word(0), d.number(1), d.number(2), d.number(3), d.word(4)), d);
        } else if (key == QLatin1String("check")) {
            d.need(4, 5);
            add(checkBox(d.word(0), d.number(1), d.number(2), d.number(3), d.count() == 5 ? d.word(4) : QStringLiteral("1")), d);
        } else if (key == QLatin1String("mark")) {
            d.need(3, 4);
            add(mark(d.word(0), d.number(1), d.number(2), d.count() == 4 ? d.word(3) : QStringLiteral("1")), d);
        } else if (key == QLatin1String("grid")) {
            d.need(3, 3);
            // The placeholder holds the grid's place among the band's controls. expandGrids() puts
            // the cells there, so controls laid after this line still follow them in the list.
            Control placeholder;
            placeholder.kind = ControlKind::Box;
            placeholder.name = kGridName;
            band().controls << placeholder;
            m_grids.insert(m_band, Grid{d.number(0), d.number(1), d.number(2)});
        } else if (key == QLatin1String("variant")) {
            d.need(2, 2);
            result.variantTexts.insert(d.word(0), d.word(1));
        } else if (key == QLatin1String("hide") || key == QLatin1String("drop")) {
            // Both act on what has been laid so far; a control of that name laid later is
            // untouched. A name that matches nothing is passed over, unlike in retext. hide keeps
            // the control with a flag, while drop also removes the name's variant text.
            d.need(1);
            const QStringList names = d.rest(0);
            if (key == QLatin1String("drop")) {
                removeWhere([&](const Control &c) { return names.contains(c.name); });
                for (const QString &n : names)
                    result.variantTexts.remove(n);
            } else {
                for (Band &b : layout.bands)
                    for (Control &c : b.controls)
                        if (names.contains(c.name))
                            c.hidden = true;
            }
        } else if (key == QLatin1String("retext")) {
            // Changes each text that matches exactly, in all bands. No match is an error, so a
            // caption reworded in an included layout cannot leave this line without effect
            // unnoticed.
            d.need(2, 2);
            bool found = false;
            for (Band &b : layout.bands)
                for (Control &c : b.controls)
                    if (c.kind == ControlKind::Text && c.text == d.word(0)) {
                        c.text = d.word(1);
                        found = true;
                    }
            if (!found)
                throw LayoutError{QStringLiteral("brak tekstu \"%1\"").arg(d.word(0))};
        } else if (key == QLatin1String("strip")) {
            d.need(0, 0);
            // A named rule or box is named only to be hidden or dropped: no value.
            removeWhere([](const Control &c) {
                // A value is a named control without fixed text: an empty Text, or a kind such as
                // Radio, CheckBox or Mark. Captions have their text filled in and fall out here.
                const bool value = !c.name.isEmpty() && (c.kind == ControlKind::Text ? c.text.isEmpty()
                                                                                     : c.kind != ControlKind::Line && c.kind != ControlKind::Box);
                // A hidden value goes too, so hide followed by strip removes the control.
                return !value || c.hidden || c.name == kGridName;
            });
            result.variantTexts.clear();
        } else if (key == QLatin1String("marks")) {
            d.need(0, 0);
            // Converts the options laid so far and overrides a font they were given; a radio or
            // check laid after this line keeps its kind.
            for (Band &b : layout.bands)
                for (Control &c : b.controls)
                    if (c.kind == ControlKind::Radio || c.kind == ControlKind::CheckBox) {
                        c.kind = ControlKind::Mark;
                        c.font = FontSpec{QStringLiteral("Arial"), 8, true};
                    }
        } else {
            throw LayoutError{QStringLiteral("nieznane polecenie \"%1\"").arg(key)};
        }
    }

public:
    // Each grid placeholder becomes the cells of its band's numbered amounts:
    // rows by the values' tops, a grey label cell before the first cell of a
    // row, a white framed cell per value with its box number in the corner.
    void expandGrids()
    {
        for (Band &b : result.layout.bands) {
            const qsizetype at = std::find_if(b.controls.cbegin(), b.controls.cend(),
                                              [](const Control &c) { return c.name == kGridName; }) -
                                 b.controls.cbegin();
            // A band without a placeholder has no grid and stays as it was laid.
            if (at == b.controls.size())
                continue;
            const Grid grid = m_grids.value(b.name);
            struct Cell {
                double x, y, width;
                QString number;
                QString field;
            };
            QList<Cell> cells;
            for (const Control &c : b.controls) {
                // A cell is made for a value that has a box number and a picture starting with
                // "@n-"; other fields in the band get none.
                if (c.kind != ControlKind::Text || !c.text.isEmpty() || !m_boxNumbers.contains(c.name) ||
                    !c.picture.startsWith(QLatin1String("@n-")))
                    continue;
                // Take baseX 5000 and taxX 7000. A value at 5300 is below 7000 - 500, so its cell
                // starts at 5000; one at 6600 gets the cell at 7000. A value at 4000 lies left of
                // the base column and gets a narrow cell from 3532 to 5232. A value's y of 1115
                // gives a cell top of 1000.
                const double x = c.rect.x();
                const double y = c.rect.y() - kValueDrop;
                if (x < grid.baseX)
                    cells.append({x - kNarrowInset, y, kNarrowWidth, m_boxNumbers.value(c.name), c.name});
                else
                    cells.append({x < grid.taxX - kTaxMargin ? grid.baseX : grid.taxX, y, kColumnWidth,
                                  m_boxNumbers.value(c.name), c.name});
            }
            // A column cell beside a narrow one of its row starts where that one ends, so
            // that the narrow cell's amount, as wide as it prints, stays in its own cell.
            for (Cell &cell : cells) {
                // With the narrow cell ending at 5232, a base cell from 5000 to 7000 becomes 5232
                // to 7000: the width drops by 232 to 1768 and the right edge stays. The narrow
                // cells themselves are not altered, so their order does not matter.
                if (cell.width != kColumnWidth)
                    continue;
                for (const Cell &narrow : cells)
                    if (narrow.width == kNarrowWidth && qAbs(narrow.y - cell.y) < kRowTolerance && narrow.x < cell.x &&
                        narrow.x + narrow.width > cell.x) {
                        cell.width -= narrow.x + narrow.width - cell.x;
                        cell.x = narrow.x + narrow.width;
                    }
            }
            // A row set a little closer than a full row above the next ends where that one
            // starts, so that its bottom rule does not strike the next row's caption.
            const auto rowHeight = [&cells](double rowTop) {
                // A next row 300 below gives a height of 300, and one 400 below leaves 323. A row
                // closer than 260 does not shorten this one; the two overlap, and belowNextRow()
                // sorts their texts.
                double height = kRowHeight;
                for (const Cell &other : cells)
                    if (other.y - rowTop >= kShortestRow)
                        height = qMin(height, other.y - rowTop);
                return height;
            };
            // Where rows overlap, a text belongs to the row whose top is the last above it.
            const auto belowNextRow = [&cells](double rowTop, double y) {
                // With rows at 1000 and 1200, a text at 1210 is not the first row's: 1200 is more
                // than 60 below 1000 and not below the text.
                return std::any_of(cells.cbegin(), cells.cend(),
                                   [&](const Cell &other) { return other.y > rowTop + kRowTolerance && other.y <= y; });
            };
            QList<Control> drawn;
            // Tops less than 60 apart count as one row, so a row gets its label once although the
            // loop meets each of its cells.
            QList<double> rowsDone;
            for (const Cell &cell : cells) {
                if (std::any_of(rowsDone.cbegin(), rowsDone.cend(), [&](double y) { return qAbs(y - cell.y) < kRowTolerance; }))
                    continue;
                // The leftmost cell sets where the label ends, and its field names the caption;
                // the order of the fields in the layout has no say.
                const Cell *first = &cell;
                for (const Cell &other : cells)
                    if (qAbs(other.y - cell.y) < kRowTolerance && other.x < first->x)
                        first = &other;
                rowsDone << cell.y;
                // No space is left for a label, so the row gets neither label nor caption. Its
                // cells are still drawn below.
                if (first->x <= grid.labelX)
                    continue;
                const QRectF label(grid.labelX, cell.y, first->x - grid.labelX, rowHeight(cell.y));
                drawn << box(label.x(), label.y(), label.width(), label.height(), kLabelFill);
                // The row's caption, given by the print under the name of the row's first box;
                // a row whose label the layout writes out itself keeps it. A row with a value of
                // its own in the label (a rate) keeps the caption left of that value and its box label.
                const QRectF near = label.adjusted(0, -kLabelAbove, 0, 0);
                // A box of another question set into the label (box 63 beside the amount of box 64)
                // keeps the row's caption left of it, and its texts are its own, not the row's.
                const auto holdsOptions = [&](const QRectF &r) {
                    return std::any_of(b.controls.cbegin(), b.controls.cend(), [&](const Control &o) {
                        return (o.kind == ControlKind::Radio || o.kind == ControlKind::CheckBox) && r.contains(o.rect.topLeft());
                    });
                };
                // Such a box is unnamed, starts at least 100 right of the label's edge, ends at
                // most 30 below the label and holds a radio or check box. The limit at the bottom
                // keeps out frames that reach over further rows.
                QList<QRectF> questions;
                for (const Control &c : b.controls)
                    if (c.kind == ControlKind::Box && c.name.isEmpty() && near.contains(c.rect.topLeft()) &&
                        c.rect.x() >= label.x() + kWrittenAt && c.rect.bottom() <= label.bottom() + kLabelAbove && holdsOptions(c.rect))
                        questions << c.rect;
                const auto inQuestion = [&](const Control &c) {
                    return std::any_of(questions.cbegin(), questions.cend(), [&](const QRectF &q) { return q.contains(c.rect.topLeft()); });
                };
                const auto inLabel = [&](const Control &c) {
                    return c.kind == ControlKind::Text && near.contains(c.rect.topLeft()) && !inQuestion(c);
                };
                const bool withValue = std::any_of(b.controls.cbegin(), b.controls.cend(), [&](const Control &c) {
                    return inLabel(c) && c.text.isEmpty() && !c.name.isEmpty();
                });
                bool written = false;
                // The right limit of the caption. It starts at the label's edge and moves left to
                // the nearest question, value or box label standing in the way.
                double room = label.right();
                for (const QRectF &q : std::as_const(questions))
                    room = qMin(room, q.x());
                // These point into b.controls, so nothing may be added or removed there while they
                // are in use. New controls collect in drawn until the rows are done.
                QList<Control *> notes;
                for (Control &c : b.controls) {
                    if (!inLabel(c) || (c.text.isEmpty() && c.name.isEmpty()))
                        continue;
                    // Beside a value, whatever starts 100 or more from the label's left edge
                    // limits the caption's width. Other fixed texts in the label are either notes
                    // or, when bold or without a font of their own, the caption already written
                    // out.
                    if (withValue && c.rect.x() >= label.x() + kWrittenAt)
                        room = qMin(room, c.rect.x());
                    else if (!c.text.isEmpty() && label.contains(c.rect.topLeft()) && !belowNextRow(label.y(), c.rect.y())) {
                        // A plain (not bold) text is a note on how to fill the box, not its caption.
                        if (c.font && !c.font->bold)
                            notes << &c;
                        else
                            written = true;
                    }
                }
                // A note of more than one line leaves no room for a caption beside it.
                written = written || notes.size() > 1;
                if (!written) {
                    // The caption takes the row's upper half when a one-line note shares it; the note the
                    // lower, right under the caption, where a print filling the caption finds it.
                    const double half = label.height() / 2;
                    for (Control *note : std::as_const(notes))
                        note->rect.moveTopLeft({label.x() + kCaptionInset, label.y() + half});
                    // In a label 323 high the caption is 293 high on its own and 146.5 above a
                    // note, which then starts at 161.5. In a label from 100 with room up to 3532
                    // it is 3352 wide, with 40 left free on either side.
                    Control caption = multiLineField(rowCaptionName(first->field), label.x() + kCaptionInset, label.y() + 15,
                                                     room - label.x() - 2 * kCaptionInset,
                                                     notes.isEmpty() ? label.height() - 30 : half - 15);
                    caption.font = kNumberFont;
                    drawn << caption;
                }
            }
            // The cells come after all labels and captions in drawn, and each cell's number
            // directly after its box.
            for (const Cell &cell : cells) {
                drawn << box(cell.x, cell.y, cell.width, rowHeight(cell.y), Qt::white);
                drawn << withFont(text(cell.x + 40, cell.y + 21, 0, cell.number + QLatin1Char('.')), kNumberFont);
            }
            // The placeholder goes first, so the new controls take over its index; inserting at at
            // + i keeps their order.
            b.controls.removeAt(at);
            for (qsizetype i = 0; i < drawn.size(); ++i)
                b.controls.insert(at + i, drawn[i]);
        }
    }

private:
    // The cells of the forms: a value stands 115 below its cell's top; a value
    // left of the base column has a narrow cell of its own (the refund terms).
    static constexpr double kRowHeight = 323, kColumnWidth = 2000, kNarrowWidth = 1700, kNarrowInset = 468, kTaxMargin = 500,
                            kRowTolerance = 60, kValueDrop = 115, kCaptionInset = 40,
                            kWrittenAt = 100, kLabelAbove = 30, kShortestRow = 260;
    // Left edges of the label cells, the base column and the tax column, in the layout's own
    // coordinates.
    struct Grid {
        double labelX = 0, baseX = 0, taxX = 0;
    };
    inline static const QColor kLabelFill{0xE3, 0xE3, 0xE3};
    inline static const QString kGridName = QStringLiteral("#grid");
    inline static const FontSpec kNumberFont{QStringLiteral("Arial"), 6, true};
    // A reference, not a copy: the function given to the constructor must outlive the Reader.
    const std::function<QString(const QString &)> &m_load;
    QString m_band;
    QHash<QString, QString> m_boxNumbers;
    QHash<QString, Grid> m_grids;
};

} // namespace

// A row whose leftmost field is K_10 has the caption field ROW_K_10. Code that fills in captions
// should build the name here so that both sides agree.
QString rowCaptionName(const QString &field)
{
    return QStringLiteral("ROW_") + field;
}

QStringList LayoutFile::bandOrder() const
{
    // The order is that of first appearance; a band reopened later keeps its place.
    QStringList names;
    for (const Band &b : layout.bands)
        names << b.name;
    return names;
}

std::optional<LayoutFile> readLayout(const QString &name, const std::function<QString(const QString &)> &load, QString *error)
{
    Reader reader(load);
    try {
        // The expansion has to follow the complete reading: a field moved, dropped or given its
        // number by a later line would otherwise leave a wrong cell.
        reader.read(name, 0);
        reader.expandGrids();
    } catch (const LayoutError &e) {
        // On success *error is left untouched, so the returned optional is what tells the outcome.
        if (error)
            *error = e.text;
        return std::nullopt;
    }
    return std::move(reader.result);
}

std::optional<LayoutFile> readLayoutFile(const QString &folder, const QString &name, QString *error)
{
    return readLayout(
        name,
        [&folder](const QString &included) {
            // Included names resolve against this same folder and are written without the
            // extension: "include base" reads base.layout.
            QFile file(folder + QLatin1Char('/') + included + QStringLiteral(".layout"));
            // The empty string makes Reader::read() report the layout as missing.
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            return QString::fromUtf8(file.readAll());
        },
        error);
}

} // namespace platform::report
