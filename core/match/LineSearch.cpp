// SPDX-License-Identifier: MIT
#include "core/match/LineSearch.h"

#include "core/match/CaseRules.h"
#include "core/match/PatternCompiled.h"

#include <algorithm>
#include <cstring>

namespace textmatch {

namespace {

// Ints of workspace for the algorithm that does not backtrack, at first and at most.
constexpr std::size_t kWorkspace = 20000;
constexpr std::size_t kMostWorkspace = 1280000;

// The bytes the character at p takes, at least one.
std::size_t charLength(const char *p, const char *end)
{
    detail::Unit cp;
    return detail::decode(reinterpret_cast<const std::uint8_t *>(p),
                          reinterpret_cast<const std::uint8_t *>(end), true, cp);
}

} // namespace

struct LineSearch::Engine
{
    explicit Engine(const Pattern::Compiled &compiled)
        : code(compiled.code)
        , validOnly(compiled.validOnly)
        , jit(compiled.jit)
        , prefilter(compiled.prefilter.get())
        , data(pcre2_match_data_create_from_pattern(code, nullptr))
        , context(pcre2_match_context_create(nullptr))
    {
        pcre2_set_match_limit(context, kMatchLimit);
    }
    ~Engine()
    {
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }

    enum class Result { Match, None, TooLong };

    // One search of subject from start; a match is [start, end).
    Result run(const char *subject, std::size_t size, std::size_t from)
    {
        const auto *s = reinterpret_cast<PCRE2_SPTR>(subject);
        const int rc = jit ? pcre2_jit_match(code, s, size, from, 0, data, context)
                           : pcre2_match(code, s, size, from, 0, data, context);
        if (rc >= 0) {
            start = pcre2_get_ovector_pointer(data)[0];
            end = pcre2_get_ovector_pointer(data)[1];
            return Result::Match;
        }
        if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
            return Result::None;
        return Result::TooLong;
    }

    // The same for one line, without backtracking when the steps run out.
    Result runLine(const char *subject, std::size_t size, std::size_t from)
    {
        const Result result = run(subject, size, from);
        if (result != Result::TooLong)
            return result;
        return validOnly ? withoutBacktracking(subject, size, from) : Result::None;
    }

    // That algorithm takes only valid UTF-8, and no match spans a byte outside it: each stretch
    // of valid characters of the line is searched alone, its ends a line's ends only where they
    // are the line's.
    Result withoutBacktracking(const char *line, std::size_t size, std::size_t from)
    {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(line);
        for (std::size_t a = 0;;) {
            std::size_t b = a;
            for (detail::Unit cp; b < size;) {
                const std::size_t n = detail::decode(bytes + b, bytes + size, true, cp);
                if (cp >= detail::kRaw)
                    break;
                b += n;
            }
            if (b >= from) {
                const std::uint32_t options
                    = (a > 0 ? PCRE2_NOTBOL : 0) | (b < size ? PCRE2_NOTEOL : 0);
                int rc;
                for (workspace.resize(kWorkspace);; workspace.resize(workspace.size() * 4)) {
                    rc = pcre2_dfa_match(validOnly, bytes + a, b - a, std::max(a, from) - a,
                                         options, data, nullptr, workspace.data(),
                                         workspace.size());
                    if (rc != PCRE2_ERROR_DFA_WSSIZE || workspace.size() >= kMostWorkspace)
                        break;
                }
                // 0: more matches at the start than the match data holds; the first is there.
                if (rc >= 0) {
                    start = a + pcre2_get_ovector_pointer(data)[0];
                    end = a + pcre2_get_ovector_pointer(data)[1];
                    return Result::Match;
                }
            }
            if (b >= size)
                return Result::None;
            a = b + 1;
        }
    }

    pcre2_code *code;
    pcre2_code *validOnly;
    bool jit;
    const detail::Prefilter *prefilter;
    pcre2_match_data *data;
    pcre2_match_context *context;
    std::vector<int> workspace;
    std::size_t start = 0, end = 0; // of the last match
};

LineSearch::LineSearch(std::shared_ptr<const Pattern> pattern)
    : mPattern(std::move(pattern))
{
    if (const Pattern::Compiled *compiled = mPattern->compiled())
        mEngine = std::make_unique<Engine>(*compiled);
}

LineSearch::~LineSearch() = default;

void LineSearch::reset(std::int64_t at)
{
    mCarry.clear();
    mCarryAt = at;
    mFound = false;
    mBegin = at;
    mEnd = INT64_MAX;
    mSeeking = false;
    mDone = false;
}

void LineSearch::onlyLines(std::int64_t begin, std::int64_t end)
{
    mBegin = begin;
    mEnd = end;
    mSeeking = begin > mCarryAt;
    mDone = begin >= end;
}

void LineSearch::feed(const char *data, std::size_t size, bool final, std::vector<Place> *places)
{
    if (!mEngine || (mFound && !places) || mDone) {
        mCarryAt += std::int64_t(size);
        return;
    }
    if (mSeeking) {
        if (size == 0)
            return;
        // The first line that begins at mBegin or later: after a line end at mBegin - 1 or later.
        const std::size_t from
            = std::size_t(std::clamp<std::int64_t>(mBegin - 1 - mCarryAt, 0, std::int64_t(size)));
        const auto *newline
            = static_cast<const char *>(std::memchr(data + from, '\n', size - from));
        const std::size_t skip = newline ? std::size_t(newline - data) + 1 : size;
        mCarryAt += std::int64_t(skip);
        data += skip;
        size -= skip;
        // Past the last place where such a line could begin: none does.
        if (!newline) {
            mDone = mCarryAt >= mEnd;
            return;
        }
        mSeeking = false;
        mDone = mCarryAt >= mEnd;
        if (mDone)
            return;
    }
    // No line that begins at mEnd or later: the bytes up to the end of the line before it.
    const std::int64_t next = mCarryAt + std::int64_t(mCarry.size());
    if (size > 0 && next + std::int64_t(size) >= mEnd) {
        const std::size_t from = std::size_t(std::max<std::int64_t>(mEnd - 1 - next, 0));
        if (const auto *newline
            = static_cast<const char *>(std::memchr(data + from, '\n', size - from))) {
            size = std::size_t(newline - data) + 1;
            mDone = true;
        }
    }
    if (size == 0) {
        if (final)
            lastLine(places);
        return;
    }
    const char *p = data;
    const char *const end = data + size;
    std::int64_t at = mCarryAt + std::int64_t(mCarry.size());
    if (!mCarry.empty()) {
        const auto *newline = static_cast<const char *>(std::memchr(p, '\n', size));
        if (!newline) {
            mCarry.append(p, size);
            if (final)
                lastLine(places);
            return;
        }
        mCarry.append(p, std::size_t(newline - p));
        search(mCarry.data(), mCarry.size(), mCarryAt, true, places);
        at += newline + 1 - p;
        p = newline + 1;
        mCarry.clear();
        mCarryAt = at;
        if (mFound && !places)
            return;
    }
    // The complete lines where they lie, then the line the piece cuts.
    if (const auto *last = static_cast<const char *>(memrchr(p, '\n', std::size_t(end - p)))) {
        search(p, std::size_t(last - p), at, false, places);
        at += last + 1 - p;
        p = last + 1;
    }
    mCarryAt = at;
    mCarry.assign(p, std::size_t(end - p));
    if (final)
        lastLine(places);
}

void LineSearch::lastLine(std::vector<Place> *places)
{
    if (mCarry.empty())
        return;
    search(mCarry.data(), mCarry.size(), mCarryAt, true, places);
    mCarryAt += std::int64_t(mCarry.size());
    mCarry.clear();
}

void LineSearch::search(const char *data, std::size_t size, std::int64_t at, bool oneLine,
                        std::vector<Place> *places)
{
    if (mEngine->prefilter) {
        searchCandidates(data, size, at, places);
        return;
    }
    if (oneLine) {
        searchLines(data, size, 0, at, places);
        return;
    }
    // Lines parted by '\n' are searched as one text, which is far faster than line by line; a
    // match that runs across a line end sends its first line to be searched alone.
    std::size_t from = 0;
    while (from <= size && !(mFound && !places)) {
        const Engine::Result result = mEngine->run(data, size, from);
        if (result == Engine::Result::None)
            return;
        if (result == Engine::Result::TooLong) {
            // Line by line from here, each with its own bound.
            while (from <= size && !(mFound && !places)) {
                const auto *newline
                    = static_cast<const char *>(std::memchr(data + from, '\n', size - from));
                const std::size_t lineEnd = newline ? std::size_t(newline - data) : size;
                searchLines(data, lineEnd, from, at, places);
                from = lineEnd + 1;
            }
            return;
        }
        const std::size_t start = mEngine->start, stop = mEngine->end;
        if (!std::memchr(data + start, '\n', stop - start)) {
            mFound = true;
            if (!places)
                return;
            if (stop > start) {
                places->push_back({ at + std::int64_t(start), at + std::int64_t(stop) });
                from = stop;
            } else {
                from = start + (start < size ? charLength(data + start, data + size) : 1);
            }
            continue;
        }
        const auto *lineEnd
            = static_cast<const char *>(std::memchr(data + start, '\n', size - start));
        const auto *before = static_cast<const char *>(memrchr(data, '\n', start));
        const std::size_t lineStart = before ? std::size_t(before - data) + 1 : 0;
        searchLines(data, std::size_t(lineEnd - data), std::max(from, lineStart), at, places);
        from = std::size_t(lineEnd - data) + 1;
    }
}

// Only the lines that the prefilter finds a place in are searched.
void LineSearch::searchCandidates(const char *data, std::size_t size, std::int64_t at,
                                  std::vector<Place> *places)
{
    const detail::Prefilter &prefilter = *mEngine->prefilter;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data);
    std::size_t from = 0;
    while (from < size && !(mFound && !places)) {
        const std::size_t hit = prefilter.find(bytes, size, from);
        if (hit >= size)
            return;
        if (prefilter.exact()) {
            mFound = true;
            const std::size_t width = prefilter.width();
            if (places)
                places->push_back({ at + std::int64_t(hit), at + std::int64_t(hit + width) });
            from = hit + width;
            continue;
        }
        const auto *newline = static_cast<const char *>(std::memchr(data + hit, '\n', size - hit));
        const std::size_t lineEnd = newline ? std::size_t(newline - data) : size;
        const auto *before = static_cast<const char *>(memrchr(data + from, '\n', hit - from));
        searchLines(data, lineEnd, before ? std::size_t(before - data) + 1 : from, at, places);
        from = lineEnd + 1;
    }
}

// Every match (or the first) of the line that ends at lineEnd, from byte from of data on, which
// lies in that line. The line is the subject, so that its end is the text's end; what comes before
// from stays in view of a look behind.
void LineSearch::searchLines(const char *data, std::size_t lineEnd, std::size_t from,
                             std::int64_t at, std::vector<Place> *places)
{
    const auto *before = static_cast<const char *>(memrchr(data, '\n', from));
    const std::size_t lineStart = before ? std::size_t(before - data) + 1 : 0;
    const char *line = data + lineStart;
    const std::size_t size = lineEnd - lineStart;
    std::size_t offset = from - lineStart;
    while (offset <= size) {
        if (mEngine->runLine(line, size, offset) != Engine::Result::Match)
            return;
        mFound = true;
        if (!places)
            return;
        const std::size_t start = mEngine->start, stop = mEngine->end;
        if (stop > start) {
            places->push_back(
                { at + std::int64_t(lineStart + start), at + std::int64_t(lineStart + stop) });
            offset = stop;
        } else {
            offset = start + (start < size ? charLength(line + start, line + size) : 1);
        }
    }
}

} // namespace textmatch
