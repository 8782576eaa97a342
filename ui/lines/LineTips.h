// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/FileCheck.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class QAbstractItemView;
class QModelIndex;

// The tooltip of a row of results: where its file holds the keyword, the first matching line
// and the count. Read when the tooltip is asked for, within a few hundredths of a second and
// the first MiB of the file; whatever model the view shows.
class LineTips : public QObject
{
public:
    // pathOf: the file a row stands for, empty for none; keyword: the keyword of the results.
    LineTips(QAbstractItemView *view, std::function<QByteArray(const QModelIndex &)> pathOf,
             std::function<core::Keyword()> keyword);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *mView;
    std::function<QByteArray(const QModelIndex &)> mPathOf;
    std::function<core::Keyword()> mKeyword;
};
