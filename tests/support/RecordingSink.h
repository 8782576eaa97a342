// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/FileCheck.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <functional>

// Takes what the checks report, in order, and answers as a test tells it: the checks without a
// window.
class RecordingSink : public core::CheckSink
{
public:
    explicit RecordingSink(const QString &keyword = QString())
        : mKeyword(keyword)
    { }

    struct Progress
    {
        std::int64_t position;
        std::int64_t length;
        bool operator==(const Progress &) const = default;
    };

    // The messages the window would show, and the files that matched.
    QStringList messages;
    QList<QByteArray> matches;
    // The Binary read's progress after each piece, its pauses, and how often it began and ended.
    QList<Progress> progress;
    int yields = 0;
    int binaryStarts = 0;
    int binaryEnds = 0;
    int restReads = 0;
    bool isBusy = false;
    int questions = 0;

    // Answers to the question of the Ask method, first to last; none left answers Skip.
    QList<core::Go> answers;
    // Before piece pass (1 for the first) of a Binary read; none: read on.
    std::function<core::Go(int pass)> beforePiece;
    // At pause number yield, 1 for the first.
    std::function<void(int yield)> atYield;

    void setKeyword(const QString &text, textmatch::MatchOptions options = {})
    {
        mKeyword = core::Keyword(text, options);
    }

    core::Go tell(const core::Step &step, const QByteArray &path) override
    {
        using Kind = core::Step::Kind;
        switch (step.kind) {
        case Kind::Problem:
            messages.append(
                host::problemMessage(QFile::decodeName(path), host::FileProblem(step.value)));
            break;
        case Kind::Busy:
            isBusy = step.value != 0;
            break;
        case Kind::AskBinary:
            ++questions;
            return answers.isEmpty() ? core::Go::Skip : answers.takeFirst();
        case Kind::BinaryStarting:
            ++binaryStarts;
            break;
        case Kind::NextPiece:
            return beforePiece ? beforePiece(++mPass) : core::Go::On;
        case Kind::Piece:
            progress.append({ step.value, step.length });
            break;
        case Kind::RestRead:
            ++restReads;
            break;
        case Kind::Pause:
            ++yields;
            if (atYield)
                atYield(yields);
            break;
        case Kind::Match:
            matches.append(path);
            break;
        case Kind::BinaryEnded:
            ++binaryEnds;
            break;
        case Kind::Trouble:
            messages.append(*step.text);
            break;
        }
        return core::Go::On;
    }
    const core::Keyword &keyword() const override { return mKeyword; }

private:
    core::Keyword mKeyword;
    int mPass = 0;
};
