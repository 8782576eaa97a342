// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace core {

// The rules of one ignore file, read as Git reads a .gitignore: one pattern a line; blank lines
// and lines starting with "#" say nothing; trailing spaces are dropped unless escaped; "!" turns
// a rule round; a pattern ending in "/" is for folders only; one with a "/" before its end is
// matched against the path below the file's folder, one without against a name at any depth.
// "*", "?" and "[...]" stop at a "/", "**" as a whole part of a path crosses any number of
// them, and "\" makes the next character plain. Matching is by bytes, as Git's is.
class IgnoreList
{
public:
    IgnoreList() = default;
    explicit IgnoreList(QByteArrayView text);

    bool isEmpty() const { return mRules.empty(); }
    // What the last rule matching path (below the file's folder, parts parted by "/", no "/" at
    // either end) says: ignored (true) or brought back (false); nothing when no rule matches.
    std::optional<bool> decide(QByteArrayView path, bool isFolder, bool foldCase) const;

private:
    // One step of a part's pattern.
    struct Token
    {
        enum Kind : std::uint8_t { Byte, Any, Star, Set } kind;
        std::uint8_t byte = 0; // Byte
        std::uint32_t set = 0; // Set: where its 32 bytes of membership start in mSets
    };
    struct Part
    {
        bool crosses = false; // "**": any number of parts, none too
        std::uint32_t first = 0; // its tokens in mTokens
        std::uint32_t count = 0;
    };
    struct Rule
    {
        bool negative = false;
        bool foldersOnly = false;
        bool anchored = false; // matched against the whole path; else against the last name
        std::uint32_t firstPart = 0;
        std::uint32_t parts = 0;
    };

    void add(QByteArrayView pattern);
    bool matchesPart(const Part &part, QByteArrayView name, bool foldCase) const;
    // Whether parts first to end match the names, all of them.
    bool matchesParts(std::uint32_t first, std::uint32_t end,
                      const std::vector<QByteArrayView> &names, bool foldCase) const;

    std::vector<Rule> mRules;
    std::vector<Part> mParts;
    std::vector<Token> mTokens;
    std::vector<std::uint8_t> mSets; // 256 bits a set
};

} // namespace core
