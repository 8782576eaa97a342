// SPDX-License-Identifier: MIT
// The text of a document's XML, fed in random pieces as a member unpacks: each flavour ends on
// any bytes, within its depth and token limits, gives UTF-8 alone, and gives the same text for a
// whole document however its bytes were cut.

#include "core/readers/DocumentXml.h"
#include "fuzz/Check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

struct Read
{
    std::string text;
    std::vector<std::string> items; // what each new sheet or slide said
    int result = -1;
};

// Reads xml in pieces of the given sizes (the last size repeats).
Read readXml(const std::string &xml, readers::XmlFlavour flavour, readers::DocumentXml::Items items,
             const std::vector<std::string> &shared, const std::vector<std::size_t> &cuts,
             const readers::Limits &limits)
{
    using Result = readers::DocumentXml::Result;
    readers::DocumentXml reader(flavour, limits, items, &shared);
    Read read;
    std::size_t at = 0;
    std::size_t cut = 0;
    for (;;) {
        const Result r = reader.run(read.text, 4096);
        if (r == Result::NeedData) {
            if (at >= xml.size()) {
                reader.endOfData();
                continue;
            }
            const std::size_t n = std::max<std::size_t>(
                1, cuts.empty() ? xml.size() : cuts[std::min(cut++, cuts.size() - 1)]);
            reader.addData(std::string_view(xml).substr(at, n));
            at += n;
        } else if (r == Result::NewItem) {
            read.items.push_back(reader.newSheet.toStdString() + '#'
                                 + std::to_string(reader.newSlide));
        } else if (r != Result::Full) {
            read.result = int(r);
            return read;
        }
    }
}

bool validUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8().toStdString() == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int choice = in.ConsumeIntegralInRange(0, 5);
    std::vector<std::size_t> cuts;
    for (int i = in.ConsumeIntegralInRange(0, 8); i > 0; --i)
        cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 300));
    const std::string xml = in.ConsumeRemainingBytesAsString();

    readers::Limits limits;
    limits.xmlDepth = 64;
    limits.xmlToken = 64 * 1024;
    limits.sharedStrings = 64 * 1024;
    using readers::XmlFlavour;
    using Items = readers::DocumentXml::Items;
    static const std::pair<XmlFlavour, Items> kChoices[] = {
        { XmlFlavour::Paragraphs, Items::None },     { XmlFlavour::Sheet, Items::None },
        { XmlFlavour::SharedStrings, Items::None },  { XmlFlavour::OpenDocument, Items::None },
        { XmlFlavour::OpenDocument, Items::Sheets }, { XmlFlavour::OpenDocument, Items::Slides },
    };
    const auto [flavour, items] = kChoices[choice];
    const std::vector<std::string> shared { "one", "two \xC3\xA9" };

    const Read whole = readXml(xml, flavour, items, shared, {}, limits);
    FUZZ_CHECK(validUtf8(whole.text), QStringLiteral("text that is no UTF-8"));
    const Read pieces = readXml(xml, flavour, items, shared, cuts, limits);
    // Of a broken document the parser gives less or more before the fault by where the bytes
    // were cut (it decodes what it is given before it parses), so only whole ones must agree.
    const int done = int(readers::DocumentXml::Result::Done);
    if (whole.result == done && pieces.result == done) {
        FUZZ_CHECK(
            whole.text == pieces.text && whole.items == pieces.items,
            QStringLiteral("cut in pieces it reads \"%1\", whole \"%2\"")
                .arg(QString::fromStdString(pieces.text), QString::fromStdString(whole.text)));
    }
    return 0;
}
