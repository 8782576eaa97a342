// SPDX-License-Identifier: MIT
#pragma once

#include "core/FileCheck.h"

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

    // Answers to the question of the Ask method, first to last; none left answers SkipIt.
    QList<BinaryAnswer> answers;
    // Before piece pass (1 for the first) of a Binary read; none: read on.
    std::function<Go(int pass)> beforePiece;
    // At pause number yield, 1 for the first.
    std::function<void(int yield)> atYield;

    void setKeyword(const QString &text) { mKeyword = core::Keyword(text); }

    void problem(const QByteArray &path, host::FileProblem problem) override
    {
        messages.append(core::problemMessage(QFile::decodeName(path), problem));
    }
    void busy(bool busy) override { isBusy = busy; }
    BinaryAnswer askBinary(const QByteArray &) override
    {
        ++questions;
        return answers.isEmpty() ? BinaryAnswer::SkipIt : answers.takeFirst();
    }
    void binaryStarting() override { ++binaryStarts; }
    Go nextPiece() override { return beforePiece ? beforePiece(++mPass) : Go::On; }
    void ShowFileProgress(std::int64_t Position, std::int64_t Length) override
    {
        progress.append({ Position, Length });
    }
    void restRead() override { ++restReads; }
    void binaryEnded() override { ++binaryEnds; }
    void yield() override
    {
        ++yields;
        if (atYield)
            atYield(yields);
    }
    const core::Keyword &keyword() const override { return mKeyword; }
    void AddResult(const QByteArray &FullPath) override { matches.append(FullPath); }

private:
    core::Keyword mKeyword;
    int mPass = 0;
};
