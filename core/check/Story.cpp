// SPDX-License-Identifier: MIT
#include "core/check/Story.h"

#include <algorithm>

namespace core {

namespace {

// Keeps a check's steps compactly and gives them back in the order told. add() holds a question
// and its piece in mOpen until their pause comes, then addPiece() joins them to the run at the end
// of the entries; any other step first flushes what is held. Reader::next() unfolds a run into its
// three steps a piece again.
constexpr std::int64_t kStepsOfAPiece = 3; // its question, its progress, its pause

} // namespace

void Story::add(const Step &step)
{
    using Kind = Step::Kind;
    const bool pieceSoFar = (step.kind == Kind::NextPiece && mOpen.empty())
        || (step.kind == Kind::Piece && mOpen.size() == 1);
    if (pieceSoFar) {
        mOpen.push_back(step);
        return;
    }
    if (step.kind == Kind::Pause && mOpen.size() == 2) {
        addPiece(mOpen.back());
        mOpen.clear();
        return;
    }
    flushOpen();
    if (step.kind == Kind::Trouble) {
        // The step's text pointer holds only while it is told, so the words are copied and the
        // entry's value becomes their index.
        mEntries.push_back({ Step { Kind::Trouble, std::int64_t(mTexts.size()) } });
        mTexts.push_back(*step.text);
        return;
    }
    mEntries.push_back({ step });
}

void Story::finish()
{
    flushOpen();
}

void Story::bringUp(Story &copy) const
{
    // Only the last entry can have changed since: a run of pieces grows at the end.
    const std::size_t same = std::min(copy.mEntries.size(), mEntries.size());
    // With 3 entries in the copy and 5 here, 2 are kept and the last 3 copied.
    copy.mEntries.truncate(same > 0 ? same - 1 : 0);
    for (std::size_t entry = copy.mEntries.size(); entry < mEntries.size(); ++entry)
        copy.mEntries.push_back(mEntries[entry]);
    copy.mTexts.insert(copy.mTexts.end(), mTexts.begin() + std::ptrdiff_t(copy.mTexts.size()),
                       mTexts.end());
    copy.mOpen.clear();
}

void Story::flushOpen()
{
    for (const Step &held : mOpen)
        mEntries.push_back({ held });
    mOpen.clear();
}

void Story::addPiece(const Step &piece)
{
    if (!mEntries.empty()) {
        Entry &last = mEntries.back();
        // A run of one takes any second position, which sets the stride. Pieces at 8192 and 16380
        // give 8188, so the third must be at 8192 + 2 * 8188 = 24568.
        const bool sameRun = last.count > 0 && last.step.length == piece.length
            && (last.count == 1 || piece.value == last.step.value + last.count * last.stride);
        if (sameRun) {
            if (last.count == 1)
                last.stride = piece.value - last.step.value;
            ++last.count;
            return;
        }
    }
    mEntries.push_back({ piece, 0, 1 });
}

std::optional<Step> Story::Reader::next(const Story &story)
{
    using Kind = Step::Kind;
    while (mEntry < story.mEntries.size()) {
        const Entry &entry = story.mEntries[mEntry];
        if (entry.count == 0) {
            ++mEntry;
            if (entry.step.kind == Kind::Trouble)
                return Step { Kind::Trouble, 0, 0, &story.mTexts[std::size_t(entry.step.value)] };
            return entry.step;
        }
        // At mInRun 7, piece is 2 and part is 1: the progress of the run's third piece.
        if (mInRun < entry.count * kStepsOfAPiece) {
            const std::int64_t piece = mInRun / kStepsOfAPiece;
            const std::int64_t part = mInRun % kStepsOfAPiece;
            ++mInRun;
            if (part == 0)
                return Step { Kind::NextPiece };
            if (part == 1)
                return Step { Kind::Piece, entry.step.value + piece * entry.stride,
                              entry.step.length };
            return Step { Kind::Pause };
        }
        // A run grows only while it is the last entry: read on in it once it has grown.
        if (mEntry + 1 == story.mEntries.size())
            return std::nullopt;
        ++mEntry;
        mInRun = 0;
    }
    return std::nullopt;
}

} // namespace core
