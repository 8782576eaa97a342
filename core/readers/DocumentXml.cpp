// SPDX-License-Identifier: MIT
#include "core/readers/DocumentXml.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace readers {

// Turns one XML part, fed in blocks, into UTF-8 text. The caller alternates run with addData: run
// pulls tokens until the text is long enough, a sheet or slide begins, or the parser is out of
// bytes. codeOf reduces a start tag to a Code for the part's flavour, kept on mStack until the
// element ends, so start, end and text can decide by what encloses them. Text goes straight to
// out, except that worksheet cells and shared strings gather in mCell until their element closes.
// After the last block endOfData must be called, or a cut-off part keeps asking for more.
void appendUtf8(std::string &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // The pair D83D DE00 becomes U+1F600 and comes out as F0 9F 98 80. The test against end
        // keeps a high surrogate in last place from reading past the view.
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (c < 0x800) {
            out += char(0xC0 | c >> 6);
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        if (c >= 0x80)
            out += char(0x80 | (c & 0x3F));
    }
}

namespace {

QStringView attribute(const QXmlStreamAttributes &attributes, QStringView localName)
{
    // Names are compared without their prefix, so "text:c" is found as "c". The view returned
    // points into attributes and must be used while they live; it is empty when there is no such
    // attribute.
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == localName)
            return a.value();
    }
    return {};
}

} // namespace

DocumentXml::DocumentXml(XmlFlavour flavour, const Limits &limits, Items items,
                         const std::vector<std::string> *sharedStrings)
    : mFlavour(flavour)
    , mLimits(limits)
    , mItems(items)
    , mShared(sharedStrings)
{
    mStack.reserve(64);
}

void DocumentXml::addData(std::string_view bytes)
{
    // Counted until the parser gives its next token, so that run can tell a token that grows
    // without end. The bytes are copied, so the caller's block may be reused at once.
    mSinceToken += std::int64_t(bytes.size());
    mXml.addData(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

void DocumentXml::endOfData()
{
    // Parses nothing: the next run that finds the parser short of bytes then answers Damaged
    // instead of NeedData.
    mEnded = true;
}

bool DocumentXml::inside(Code code) const
{
    return std::find(mStack.rbegin(), mStack.rend(), code) != mStack.rend();
}

DocumentXml::Code DocumentXml::codeOf(QStringView name) const
{
    switch (mFlavour) {
    case XmlFlavour::Paragraphs:
        if (name == u"t")
            return Text;
        if (name == u"p")
            return Paragraph;
        if (name == u"r")
            return Run;
        // Text boxes stand twice, once for older readers: the copy is passed over.
        if (name == u"Fallback")
            return Skipped;
        return Other;
    case XmlFlavour::Sheet:
        if (name == u"c")
            return Cell;
        if (name == u"v")
            return Value;
        if (name == u"is")
            return Inline;
        if (name == u"t")
            return Text;
        if (name == u"row")
            return Row;
        if (name == u"rPh")
            return Phonetic;
        return Other;
    case XmlFlavour::SharedStrings:
        if (name == u"si")
            return Cell;
        if (name == u"t")
            return Text;
        if (name == u"rPh")
            return Phonetic;
        return Other;
    case XmlFlavour::OpenDocument:
        if (name == u"p" || name == u"h")
            return Paragraph;
        if (name == u"table-cell" || name == u"covered-table-cell")
            return TableCell;
        if (name == u"table-row")
            return Row;
        if ((mItems == Items::Sheets && name == u"table")
            || (mItems == Items::Slides && name == u"page"))
            return Item;
        // What was deleted under tracked changes is not the document's text.
        if (name == u"tracked-changes")
            return Skipped;
        return Other;
    }
    return Other;
}

void DocumentXml::start(Code code, std::string &out)
{
    // Taken before the push, while the top is still the parent. A tab counts as text directly
    // inside a run; the same name inside a paragraph's properties defines a tab stop.
    const bool inRun = !mStack.empty() && mStack.back() == Run;
    // Pushed even inside a skipped element, because end pops once for each end tag.
    mStack.push_back(code);
    if (code == Skipped)
        ++mSkipped;
    if (mSkipped > 0)
        return;
    const QStringView name = mXml.name();
    switch (mFlavour) {
    case XmlFlavour::Paragraphs:
        if (inRun && name == u"tab")
            out += '\t';
        else if ((name == u"br" || name == u"cr"))
            out += '\n';
        break;
    case XmlFlavour::Sheet:
        if (code == Cell) {
            mCell.clear();
            // With t="s" the cell's value is an index into the shared strings, which end looks up
            // when the cell closes.
            mCellShared = mXml.attributes().value(u"t"_s) == u"s";
        }
        break;
    case XmlFlavour::SharedStrings:
        if (code == Cell)
            mCell.clear();
        break;
    case XmlFlavour::OpenDocument:
        if (code == Paragraph) {
            ++mTextOpen;
        } else if (mTextOpen > 0 && name == u"s") {
            // c="3" gives three spaces; a missing or unreadable count gives one, as does "0". The
            // upper bound of 64 keeps a huge count from filling memory.
            bool ok = false;
            const int count = attribute(mXml.attributes(), u"c").toInt(&ok);
            out.append(std::size_t(ok ? std::clamp(count, 1, 64) : 1), ' ');
        } else if (mTextOpen > 0 && name == u"tab") {
            out += '\t';
        } else if (mTextOpen > 0 && name == u"line-break") {
            out += '\n';
        } else if (code == Item) {
            if (mItems == Items::Slides) {
                newSlide = ++mSlides;
                mItemPending = true;
            } else if (mTables++ == 0) {
                // Reached for an outermost table alone: one nested in a sheet's cell raises
                // mTables but starts no new sheet. end lowers the count again.
                newSheet = attribute(mXml.attributes(), u"name").toString();
                mItemPending = true;
            }
        }
        break;
    }
}

void DocumentXml::end(Code code, std::string &out)
{
    mStack.pop_back();
    if (code == Skipped) {
        --mSkipped;
        return;
    }
    if (mSkipped > 0)
        return;
    switch (mFlavour) {
    case XmlFlavour::Paragraphs:
        if (code == Paragraph)
            out += '\n';
        break;
    case XmlFlavour::Sheet:
        if (code == Cell) {
            std::string_view value = mCell;
            if (mCellShared) {
                // An index that is no number, or lies past the table (which may have been cut),
                // gives an empty value rather than a wrong string.
                bool ok = false;
                const qulonglong index
                    = QByteArray::fromRawData(mCell.data(), qsizetype(mCell.size()))
                          .trimmed()
                          .toULongLong(&ok);
                value = ok && mShared && index < mShared->size()
                    ? std::string_view((*mShared)[index])
                    : std::string_view();
            }
            // Empty cells leave no tab: "A", "", "B" give "A\tB". A row without a value gives no
            // line, since mRowHasCell stays false.
            if (!value.empty()) {
                if (mRowHasCell)
                    out += '\t';
                out += value;
                mRowHasCell = true;
            }
        } else if (code == Row && mRowHasCell) {
            out += '\n';
            mRowHasCell = false;
        }
        break;
    case XmlFlavour::SharedStrings:
        if (code == Cell && !stringsCut) {
            // The string object's own size counts too, so a table of countless empty strings also
            // meets the limit. Once cut, nothing more is added: a string's position must stay
            // equal to its index in the file.
            mStringBytes += std::int64_t(mCell.size() + sizeof(std::string));
            if (mStringBytes > mLimits.sharedStrings) {
                stringsCut = true;
                break;
            }
            strings.push_back(mCell);
        }
        break;
    case XmlFlavour::OpenDocument:
        if (code == Paragraph) {
            --mTextOpen;
            // The paragraph itself is popped by now, so this asks about its ancestors. A space
            // keeps a table row on one line: cells "a" and "b" give "a \tb \t\n".
            out += inside(TableCell) ? ' ' : '\n';
        } else if (code == TableCell) {
            out += '\t';
        } else if (code == Row) {
            out += '\n';
        } else if (code == Item && mItems == Items::Sheets) {
            --mTables;
        }
        break;
    }
}

void DocumentXml::text(QStringView text, std::string &out)
{
    if (mSkipped > 0 || mStack.empty())
        return;
    const Code top = mStack.back();
    switch (mFlavour) {
    case XmlFlavour::Paragraphs:
        if (top == Text)
            appendUtf8(out, text);
        break;
    case XmlFlavour::Sheet:
        // Phonetic runs repeat the text as a reading aid and are left out. Characters are
        // appended, since one cell may hold several text elements.
        if (top == Value || (top == Text && inside(Inline) && !inside(Phonetic)))
            appendUtf8(mCell, text);
        break;
    case XmlFlavour::SharedStrings:
        if (top == Text && !inside(Phonetic))
            appendUtf8(mCell, text);
        break;
    case XmlFlavour::OpenDocument:
        // Asks for an open paragraph rather than the top of the stack, so text within spans and
        // links counts as well.
        if (mTextOpen > 0)
            appendUtf8(out, text);
        break;
    }
}

DocumentXml::Result DocumentXml::run(std::string &out, std::size_t enough)
{
    for (;;) {
        // Told before parsing on, so that what out holds at this moment belongs wholly to the
        // sheet or slide before.
        if (mItemPending) {
            mItemPending = false;
            return Result::NewItem;
        }
        if (out.size() >= enough)
            return Result::Full;
        switch (mXml.readNext()) {
        case QXmlStreamReader::Invalid:
            if (mXml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return Result::Damaged;
            // The parser is waiting for the end of a token and buffers it meanwhile; this bounds
            // that buffer.
            if (mSinceToken > mLimits.xmlToken)
                return Result::TooDeep;
            return mEnded ? Result::Damaged : Result::NeedData;
        case QXmlStreamReader::StartElement:
            mSinceToken = 0;
            // With a limit of 256, the 257th element nested in the others is refused.
            if (int(mStack.size()) >= mLimits.xmlDepth)
                return Result::TooDeep;
            start(codeOf(mXml.name()), out);
            break;
        case QXmlStreamReader::EndElement:
            mSinceToken = 0;
            if (!mStack.empty())
                end(mStack.back(), out);
            break;
        case QXmlStreamReader::Characters:
            mSinceToken = 0;
            text(mXml.text(), out);
            break;
        case QXmlStreamReader::EndDocument:
            return Result::Done;
        default:
            mSinceToken = 0;
            break;
        }
    }
}

} // namespace readers
