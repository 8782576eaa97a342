// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>

// A panel written as lines of text from the top: each display clears it and prints its items
// one a line. It keeps its lines until the next display, and offers them to accessibility
// tools as its text.
class StatusPanel : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPanel(QWidget *parent = nullptr);

    void Cls();
    // A text item, written as it stands; the empty text gives an empty line.
    void Print(const QString &text = QString());
    // A number item: a space (a minus sign when negative), the digits and a space.
    void Print(std::int64_t number);
    // A whole display at once: the panel cleared and these lines written.
    void setLines(const QStringList &lines);
    // A number as Print writes it.
    static QString numberItem(std::int64_t number);

    const QStringList &lines() const { return mLines; }
    // Where the first line's top is drawn: below the line of the frame the panel stands in.
    int firstLineTop() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    QStringList mLines;
};
