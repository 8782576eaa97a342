// SPDX-License-Identifier: MIT
#pragma once

#include "core/readers/Limits.h"

#include <QString>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace readers {

// How the text is taken from one XML part of a document.
enum class XmlFlavour {
    Paragraphs, // Word's and PowerPoint's: runs of text (w:t, a:t), a line for each paragraph
    Sheet, // a workbook's worksheet: a line for each row, its cells apart by tabs
    SharedStrings, // a workbook's table of strings, kept for its sheets
    OpenDocument, // content.xml: paragraphs and headings, tables a row a line
};

// The text a user reads in one XML part, taken as its bytes come in, in bounded memory: the
// parser's buffer, one token (at most Limits::xmlToken bytes) and a stack of Limits::xmlDepth
// elements. The text comes out as UTF-8, a line for each paragraph or row.
class DocumentXml
{
public:
    enum class Result {
        NeedData, // give it more bytes, or say they have ended
        Full, // the text holds the amount asked for
        NewItem, // a sheet or slide begins here: newSheet or newSlide says which
        Done, // the part has ended
        Damaged, // the XML is broken or cut off
        TooDeep, // nested deeper than Limits::xmlDepth, or a token too long
    };
    // With itemsInContent, an OpenDocument's tables are its sheets, or its pages its slides.
    enum class Items { None, Sheets, Slides };

    DocumentXml(XmlFlavour flavour, const Limits &limits, Items items = Items::None,
                const std::vector<std::string> *sharedStrings = nullptr);

    void addData(std::string_view bytes);
    void endOfData();
    // Parses on, appending text to out, until out holds at least enough bytes or another result
    // comes.
    Result run(std::string &out, std::size_t enough);

    QString newSheet;
    int newSlide = 0;

    // SharedStrings: the table, and whether it was cut at Limits::sharedStrings bytes.
    std::vector<std::string> strings;
    bool stringsCut = false;

private:
    enum Code : std::uint8_t {
        Other,
        Text,
        Paragraph,
        Run,
        Cell,
        Row,
        Value,
        Inline,
        Skipped,
        Item,
        TableCell,
        Phonetic
    };
    Code codeOf(QStringView name) const;
    void start(Code code, std::string &out);
    void end(Code code, std::string &out);
    void text(QStringView text, std::string &out);
    bool inside(Code code) const;

    XmlFlavour mFlavour;
    const Limits &mLimits;
    Items mItems;
    const std::vector<std::string> *mShared;
    QXmlStreamReader mXml;
    std::vector<Code> mStack;
    int mSkipped = 0; // elements whose text is not the document's, open now
    int mTextOpen = 0; // elements whose characters are text, open now
    int mTables = 0; // OpenDocument tables open now
    int mSlides = 0;
    bool mEnded = false;
    bool mItemPending = false;
    std::int64_t mSinceToken = 0; // bytes added since the parser last gave a token
    std::int64_t mStringBytes = 0; // the table's bytes so far
    std::string mCell; // a worksheet's cell, or a shared string, as it is read
    bool mCellShared = false;
    bool mRowHasCell = false;
};

// Appends text to out as UTF-8; a lone surrogate becomes U+FFFD.
void appendUtf8(std::string &out, QStringView text);

} // namespace readers
