// SPDX-License-Identifier: MIT
#include "ui/lines/frmLines.h"

#include "platform/Directory.h"
#include "platform/Host.h"
#include "ui/controls/Fonts.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Shows where one file holds a keyword, as a window and as the text of a tooltip. The window
// starts a background job in Reload, a timer asks for its result, and checkReading passes the
// finished result to the count, the troubles and the list. The free functions turn a result into
// sentences and are shared by window and tooltip, with the listed flag choosing the wording. List
// rows, document blocks and found rows share one index, which is how a chosen row finds its line
// number; a new result must therefore replace the stored one and the list together.
constexpr int kPollMs = 10;
constexpr qsizetype kKeywordShown = 40;
constexpr qsizetype kPlaceShown = 120; // characters of a member's path before a row

// The locale is fixed, so that counts are grouped to suit the English sentences whatever the
// user's settings: 12345 gives "12,345".
QString number(std::int64_t value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(value));
}

// The keyword as a sentence names it; a long one is cut, a line break shown as its picture.
QString quoted(QString keyword)
{
    // A keyword of 41 characters or more becomes its first 40 and an ellipsis; one of exactly 40
    // stays whole. The parameter is a copy, so the caller's keyword is untouched.
    if (keyword.size() > kKeywordShown)
        keyword = keyword.left(kKeywordShown) % u'\u2026';
    return u'\u201C' % keyword.replace(u'\n', u'\u2424') % u'\u201D';
}

// The code and text of a file's problem, as the search's messages give them.
QString problemText(host::FileProblem problem)
{
    // The message is asked for without a file name, and simplified() folds its line breaks and
    // runs of spaces into single spaces, so that it can end a sentence.
    return host::problemMessage(QString(), problem).simplified();
}

// Plain digits without grouping, unlike number(), since these are aligned in a column and copied.
QString rowNumber(const core::MatchingLines &found, const core::MatchingLine &row)
{
    return QString::number(found.binary ? row.offset : row.line);
}

// Where a row of a file read inside lies, before its line: "logs/a.txt, line 3", "line 3" for
// the file's own text, the number right-aligned in width; a long path keeps its end, which names
// the member.
QString insidePlace(const core::MatchingLine &row, int width = 0)
{
    const QString line = u"line "_s % QString::number(row.line).rightJustified(width);
    if (row.where.isEmpty())
        return line;
    QString where = row.where;
    // A path of 130 characters becomes an ellipsis and its last 119, which makes 120 in all.
    if (where.size() > kPlaceShown)
        where = u'\u2026' % where.right(kPlaceShown - 1);
    return where % u", "_s % line;
}

} // namespace

QString linesTroubles(const core::MatchingLines &found, const QString &name)
{
    return readers::troubleMessage(name, found.troubles, found.limits);
}

// The cases are taken in order: a file that could not be read, matches that all run across line
// ends, no match, then the counts. The first three return at once, so the remarks added at the end
// belong to the counts alone.
QString linesCountText(const core::MatchingLines &found, const QString &keyword, bool listed)
{
    const QString shown = quoted(keyword);
    if (found.problem != host::FileProblem::None)
        return u"The file cannot be read now. "_s % problemText(found.problem);
    // What a part of the file holds is a least count, never a miss; a tooltip, which reads no
    // more than the first part, says where the whole count is.
    const bool part = !found.whole;
    const QString readPart = listed ? u"the part of the file read"_s
                                    : u"the first part of the file, all that a tooltip reads"_s;
    const QString goOn = listed ? u"."_s : u": Show Matching Lines (F3) reads the whole file."_s;
    // The test for more than 0 matters: without it, a result with no matches would also satisfy
    // the equality, 0 and 0, and be described as running across a line end.
    if (found.matches > 0 && found.matches == found.acrossLines)
        return shown % u" is in "_s % (part ? readPart : u"this file"_s)
            % u" only where it runs across the end of a line"_s % (part ? goOn : u"."_s);
    // "Not in" the part read says nothing of the rest of the file; the claim that the file has
    // changed is kept for a whole reading.
    if (found.matches == 0) {
        if (part)
            return shown % u" is not in "_s % readPart % goOn;
        return shown % u" is no longer in this file: it has changed since the search."_s;
    }
    const QString atLeast = part ? u"at least "_s : QString();
    QString text;
    if (found.binary) {
        text = shown % u" is found "_s % atLeast
            % (found.matches == 1 ? u"once"_s : QString(number(found.matches) % u" times"_s))
            % u'.';
        text += u" The file is read by the Binary method: each match is shown at its byte offset, "
                u"with the printable text around it."_s;
    } else {
        // For a whole file with 3 lines and 5 matches, this and the next step give "3 lines hold",
        // the quoted keyword, then ", 5 times in all." With 3 matches the second half is left out,
        // as it would add nothing.
        text = (part ? u"At least "_s : QString())
            % (found.lines == 1 ? QString(u"1 line holds "_s % shown)
                                : QString(number(found.lines) % u" lines hold "_s % shown));
        if (found.matches > found.lines)
            text += u", "_s % atLeast % number(found.matches)
                % (part ? u" times"_s : u" times in all"_s);
        text += u'.';
        if (found.acrossLines > 0)
            text += u" "_s % number(found.acrossLines)
                % (found.acrossLines == 1
                       ? u" runs across the end of a line, and is in no line shown."_s
                       : u" run across the end of a line, and are in no line shown."_s);
    }
    if (part)
        text += u" That is in "_s % readPart % goOn;
    if (found.bytesAfterMark)
        text += (found.inside ? u" A text inside begins"_s : u" The file begins"_s)
            % u" with a UTF-16 mark, but its bytes after the mark hold the keyword."_s;
    // If 2,500 lines match and 1,000 rows were kept, this adds "The first 1,000 are listed." A
    // tooltip lists no rows, so it skips the remark.
    if (listed && std::int64_t(found.rows.size()) < found.lines)
        text += u" The first "_s % number(std::int64_t(found.rows.size())) % u" are listed."_s;
    return text;
}

// The result is rich text, so whatever comes from the file, the keyword or a name is escaped
// before it is joined to the tags; otherwise a "<" in a line would be taken as markup.
QString linesToolTip(const core::MatchingLines &found, const QString &keyword, const QString &name)
{
    QString tip;
    if (!found.rows.empty()) {
        const core::MatchingLine &row = found.rows.front();
        QString line;
        qsizetype at = 0;
        // Here at is the end of the last mark written, so the marks must come in ascending order
        // without overlapping. For "a cat" with a mark at 2 of length 3, the loop writes "a ",
        // then "cat" in bold, and leaves at on 5; the text after the last mark follows below.
        for (const core::TextSpan &mark : row.marks) {
            line += row.text.mid(at, mark.start - at).toHtmlEscaped() % u"<b>"_s
                % row.text.mid(mark.start, mark.length).toHtmlEscaped() % u"</b>"_s;
            at = mark.start + mark.length;
        }
        line += row.text.mid(at).toHtmlEscaped();
        // A place inside holds a member's path and needs escaping; the other form is made of
        // digits and a fixed word.
        const QString number = found.inside
            ? insidePlace(row).toHtmlEscaped()
            : (found.binary ? u"Byte "_s : QString()) % rowNumber(found, row);
        // Rich text folds runs of spaces; the pre style keeps the line's own spacing and
        // indentation.
        tip += u"<p style=\"white-space:pre\">"_s % number % u": "_s % line % u"</p>"_s;
    }
    tip += u"<p>"_s % linesCountText(found, keyword, false).toHtmlEscaped() % u"</p>"_s;
    if (!found.troubles.empty())
        tip += u"<p style=\"white-space:pre\">"_s % linesTroubles(found, name).toHtmlEscaped()
            % u"</p>"_s;
    return tip;
}

LinesView::LinesView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // A caret, so that the keyboard and screen readers can go through the lines.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the next control, so the keyboard is not held in the list.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Four spaces wide, measured after setFont because the metrics are those of the font in force.
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(u' '));
}

// Puts each row in a text block of its own and keeps the copied form beside it, so block number,
// index in mCopied and index in found.rows agree. This holds as long as no row's text contains a
// line break. An empty result clears both.
void LinesView::setRows(const core::MatchingLines &found)
{
    mCopied.clear();
    QStringList texts;
    // Where each row's text begins, after its number or place.
    QList<int> starts;
    int width = 0;
    // The widest number sets the column: with rows 8 and 120 the width is 3, and 8 is shown with
    // two spaces before it.
    for (const core::MatchingLine &row : found.rows)
        width = std::max<int>(width, int(rowNumber(found, row).size()));
    for (const core::MatchingLine &row : found.rows) {
        // Numbers right-aligned in a column; inside, after places that differ in length.
        const QString numbered = found.inside ? insidePlace(row) : rowNumber(found, row);
        // The padding is for the screen alone; the form kept for copying below uses the number or
        // place without it.
        const QString shown
            = (found.inside ? insidePlace(row, width) : numbered.rightJustified(width)) % u": "_s;
        starts.append(int(shown.size()));
        texts.append(shown % row.text);
        mCopied.append(numbered % u": "_s % row.text);
    }
    setPlainText(texts.join(u'\n'));

    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    marked.setFontUnderline(true);
    marked.setBackground(QColor(0xFF, 0xE0, 0x80));
    marked.setForeground(Qt::black);
    QTextCursor cursor(document());
    // One change of the document for all the marks, laid out once.
    cursor.beginEditBlock();
    QTextBlock block = document()->begin();
    for (std::size_t i = 0; i < found.rows.size(); ++i) {
        const core::MatchingLine &row = found.rows[i];
        // Marks count from the start of the row's own text, so the prefix is added. After "  8: ",
        // which is 5 characters, a mark starting at 2 begins 7 characters into the block.
        const int at = block.position() + starts[qsizetype(i)];
        for (const core::TextSpan &mark : row.marks) {
            cursor.setPosition(at + int(mark.start));
            // Moving with the anchor kept selects the marked stretch, to which the format is then
            // merged.
            cursor.setPosition(at + int(mark.start + mark.length), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(marked);
        }
        block = block.next();
    }
    cursor.endEditBlock();
    // The caret goes to the first row, so Enter or Open has a row to act on without a click.
    moveCursor(QTextCursor::Start);
}

// Widens a selection to whole rows: from the middle of row 2 to the middle of row 4 gives rows 2,
// 3 and 4. Without a selection both ends are the caret, which gives its row. An empty document
// still has one block, so the bound on mCopied is what makes the answer empty then.
QString LinesView::rowsText() const
{
    const QTextCursor cursor = textCursor();
    const int first = document()->findBlock(cursor.selectionStart()).blockNumber();
    const int last = document()->findBlock(cursor.selectionEnd()).blockNumber();
    QStringList rows;
    for (int row = std::max(first, 0); row <= last && row < mCopied.size(); ++row)
        rows.append(mCopied[row]);
    return rows.join(u'\n');
}

// Enter and Copy are handled before the base class sees them. Enter is accepted even when there
// are no rows, but then chooses nothing; Copy with no rows leaves the clipboard as it was.
void LinesView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!mCopied.isEmpty())
            Q_EMIT RowChosen(textCursor().blockNumber());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected, the row of the cursor.
        if (const QString rows = rowsText(); !rows.isEmpty())
            QGuiApplication::clipboard()->setText(rows);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The caret is moved to the clicked row before the signal, so that a later Open acts on that same
// row. Other buttons, and an empty list, keep the usual behaviour.
void LinesView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || mCopied.isEmpty()) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    const int row = cursorForPosition(event->position().toPoint()).blockNumber();
    setTextCursor(QTextCursor(document()->findBlockByNumber(row)));
    event->accept();
    Q_EMIT RowChosen(row);
}

// The base class calls this for its own ways of taking text out, such as dragging a selection, so
// these give whole rows as well. The caller takes ownership of the data.
QMimeData *LinesView::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(rowsText());
    return data;
}

// The order counts: the controls must exist before they are connected, and Reload writes to them
// at once.
frmLines::frmLines(const QByteArray &path, const core::Keyword &keyword, QWidget *owner)
    : QMainWindow(owner, Qt::Window)
    , mPath(path)
{
    createControls();
    connectHandlers();
    Reload(keyword);
}

frmLines::~frmLines() = default;

void frmLines::createControls()
{
    setObjectName(u"frmLines"_s);
    // Closing deletes the window, so it has to be created with new, and a pointer kept to it must
    // not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFile::decodeName(host::lastName(mPath)));
    setWindowIcon(QIcon(u":/trawlix/icon.xpm"_s));
    setFont(windowFont());
    resize(760, 440);

    auto *client = new QWidget(this);
    client->setObjectName(u"client"_s);
    setCentralWidget(client);
    lCount = new QLabel(client);
    lCount->setObjectName(u"lCount"_s);
    // The text quotes the keyword; without this the label could take one that looks like markup
    // for rich text. The labels for troubles and path, which show file names, are set likewise.
    lCount->setTextFormat(Qt::PlainText);
    lCount->setWordWrap(true);
    lTroubles = new QLabel(client);
    lTroubles->setObjectName(u"lTroubles"_s);
    lTroubles->setTextFormat(Qt::PlainText);
    lTroubles->setWordWrap(true);
    lTroubles->hide();
    lPath = new QLabel(QFile::decodeName(mPath), client);
    lPath->setObjectName(u"lPath"_s);
    lPath->setTextFormat(Qt::PlainText);
    lPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lPath->setWordWrap(true);
    txtLines = new LinesView(client);
    txtLines->setObjectName(u"txtLines"_s);
    txtLines->setAccessibleName(u"Matching lines"_s);
    txtLines->setToolTip(u"Double-click a line or press Enter to open the file at that line"_s);
    txtLines->setAccessibleDescription(txtLines->toolTip());
    btnOpen = new QPushButton(u"&Open"_s, client);
    btnOpen->setObjectName(u"btnOpen"_s);
    btnOpen->setAutoDefault(false);
    btnClose = new QPushButton(u"&Close"_s, client);
    btnClose->setObjectName(u"btnClose"_s);
    btnClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(client);
    layout->addWidget(lCount);
    layout->addWidget(lTroubles);
    layout->addWidget(lPath);
    // The stretch of 1 gives the list the spare height when the window grows.
    layout->addWidget(txtLines, 1);
    layout->addLayout(buttons);

    setTabOrder(txtLines, btnOpen);
    setTabOrder(btnOpen, btnClose);
    txtLines->setFocus();
}

void frmLines::connectHandlers()
{
    connect(txtLines, &LinesView::RowChosen, this, &frmLines::txtLines_RowChosen);
    connect(btnOpen, &QPushButton::clicked, this, &frmLines::btnOpen_Click);
    connect(btnClose, &QPushButton::clicked, this, &frmLines::btnClose_Click);
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &frmLines::btnClose_Click);
    // The job is polled from the window's own thread, so its result reaches the controls there.
    connect(&mPoll, &QTimer::timeout, this, &frmLines::checkReading);
}

// Empties the result and the list together before the new job starts, so that no row of the
// previous reading can be chosen meanwhile. Called during a reading, it drops that job and starts
// over with the new keyword.
void frmLines::Reload(const core::Keyword &keyword)
{
    mKeyword = keyword;
    mFound = {};
    txtLines->setRows(mFound);
    lCount->setText(u"Reading the file\u2026"_s);
    lTroubles->clear();
    lTroubles->hide();
    btnOpen->setEnabled(false);
    // A reading under way stops before the new one starts.
    mJob.reset();
    mJob = std::make_unique<core::MatchingLinesJob>(host::current().files(), mPath, mKeyword);
    mPoll.start(kPollMs);
}

// Runs at each tick of the timer and returns until the job hands over its result. Then the timer
// stops and the job is released, which also makes reading() false.
void frmLines::checkReading()
{
    std::optional<core::MatchingLines> found = mJob ? mJob->take() : std::nullopt;
    if (!found)
        return;
    mPoll.stop();
    mJob.reset();
    mFound = std::move(*found);
    lCount->setText(linesCountText(mFound, mKeyword.text, true));
    lTroubles->setText(linesTroubles(mFound, windowTitle()));
    lTroubles->setVisible(!mFound.troubles.empty());
    // Said when the lines take the focus.
    QString said = lCount->text();
    if (!mFound.troubles.empty())
        said += u' ' % lTroubles->text().replace(u'\n', u' ');
    // Rebuilt from the tooltip each time instead of added to, so the counts of earlier readings do
    // not pile up in the description.
    txtLines->setAccessibleDescription(said % u' ' % txtLines->toolTip());
    txtLines->setRows(mFound);
    // Open stays disabled when there is no row to open, for instance when the file could not be
    // read.
    btnOpen->setEnabled(!mFound.rows.empty());
}

// Enter, a double click and the Open button all end here. The row is a block number, and an empty
// list still reports block 0, hence the range check. A row whose line is 57 in a plain text file
// emits 57.
void frmLines::txtLines_RowChosen(int row)
{
    if (row < 0 || std::size_t(row) >= mFound.rows.size())
        return;
    // A line inside a document or archive is no line of the file: it is opened as it is.
    Q_EMIT OpenLine(mFound.binary || mFound.inside ? 0 : mFound.rows[std::size_t(row)].line);
}

void frmLines::btnOpen_Click()
{
    txtLines_RowChosen(txtLines->textCursor().blockNumber());
}

void frmLines::btnClose_Click()
{
    close();
}
