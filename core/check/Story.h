// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace core {

// What the checks and the run are told by those they report to: go on, skip this file, or stop
// the run.
enum class Go : std::uint8_t { On, Skip, Stop };

// One thing the check of a file tells, in the order it happens. The check of the window's own
// thread tells each step as it goes; a worker's check keeps them, to be told again at the
// file's turn. Two steps are questions, whose answer steers the check.
struct Step
{
    enum class Kind : std::uint8_t {
        Problem, // value: the host::FileProblem; the file cannot be checked, or no further
        Busy, // value: 1 a file is being read, 0 no longer
        AskBinary, // question: the file holds an end-of-file mark and the read method is Ask
        BinaryStarting, // the Binary read begins
        NextPiece, // question, before each piece of the Binary read
        Piece, // value: the position after the piece; length: the file's length
        RestRead, // the Binary read has read the rest of its file
        Pause, // a pause in which the window handles what the user did
        Match, // the file holds the keyword
        BinaryEnded, // the Binary read ends, however it ends
        Trouble, // text: what kept part of a document or archive from being searched
    };

    Step() = default;
    Step(Kind kind, std::int64_t value = 0, std::int64_t length = 0, const QString *text = nullptr)
        : kind(kind)
        , value(value)
        , length(length)
        , text(text)
    { }

    Kind kind = Kind::Busy;
    std::int64_t value = 0;
    std::int64_t length = 0;
    // A trouble's words, kept by whoever tells the step while it is told. A pointer, so that
    // a step copies as plain bytes: the run's thread copies several for every file.
    const QString *text = nullptr;

    bool isQuestion() const { return kind == Kind::AskBinary || kind == Kind::NextPiece; }
};

// The steps of one check as a worker keeps them. The Binary read's pieces come as a question, a
// piece and a pause each, thousands to a file: a run of such pieces at even steps is kept as one
// entry. Steps are taken in as they are told and can be read while more are added.
class Story
{
public:
    void add(const Step &step);
    // Puts in what add() holds back of a piece not yet whole; the story is complete.
    void finish();
    // Makes copy, an earlier copy of this story, the same as it: what was added since is
    // copied, not the whole story again.
    void bringUp(Story &copy) const;

    // Reads the steps in order, while more may be added.
    class Reader
    {
    public:
        // The next step, none while the story holds no more. A trouble's words are the
        // story's, until it changes.
        std::optional<Step> next(const Story &story);

    private:
        std::size_t mEntry = 0;
        std::int64_t mInRun = 0; // the steps told of that entry, when it is a run of pieces
    };

private:
    // One step, or a run of count pieces (a question, the piece, a pause each) from the position
    // step.value on, stride apart, all of step.length.
    struct Entry
    {
        Step step;
        std::int64_t stride = 0;
        std::int64_t count = 0; // 0: the step alone
    };
    void addPiece(const Step &piece);
    void flushOpen();

    // A small file's story is a few entries: kept in place, they cost no allocation, which
    // the run's thread would otherwise free for every file.
    class Entries
    {
    public:
        std::size_t size() const { return mInPlace + mMore.size(); }
        bool empty() const { return mInPlace == 0; }
        const Entry &operator[](std::size_t index) const
        {
            return index < kInPlace ? mFew[index] : mMore[index - kInPlace];
        }
        Entry &back() { return mMore.empty() ? mFew[mInPlace - 1] : mMore.back(); }
        void push_back(const Entry &entry)
        {
            if (mInPlace < kInPlace)
                mFew[mInPlace++] = entry;
            else
                mMore.push_back(entry);
        }
        // Keeps the first count entries.
        void truncate(std::size_t count)
        {
            if (count <= kInPlace) {
                mMore.clear();
                mInPlace = std::min(mInPlace, count);
            } else {
                mMore.resize(std::min(mMore.size(), count - kInPlace));
            }
        }

    private:
        static constexpr std::size_t kInPlace = 4;
        std::array<Entry, kInPlace> mFew {};
        std::size_t mInPlace = 0;
        std::vector<Entry> mMore;
    };
    Entries mEntries;
    // A piece's question and its progress, held back until its pause tells it whole.
    std::vector<Step> mOpen;
    // The troubles' words, in the order told; a trouble's entry holds its index here.
    std::vector<QString> mTexts;
};

} // namespace core
