#pragma once

#include "common/MessageBoxes.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace korrin::test {

// Message boxes for tests: records the messages, and answers each question with the next
// caption queued in `answers`, or `fallback` once they are used up (a caption the question
// lacks answers -1, which callers take as the safe choice).
class AnsweringMessageBoxes : public MessageBoxes {
public:
    struct Question {
        QString text;
        QStringList buttons;
    };

    explicit AnsweringMessageBoxes(QString fallbackAnswer) : fallback(std::move(fallbackAnswer)) {}

    void Warn(QWidget*, const QString&, const QString& text) override { warnings << text; }
    int Ask(QWidget*, const QString&, const QString& text, const QStringList& buttons,
            int) override {
        questions.push_back({text, buttons});
        const QString answer = answers.isEmpty() ? fallback : answers.takeFirst();
        return static_cast<int>(buttons.indexOf(answer));
    }
    void Clear() {
        warnings.clear();
        questions.clear();
        answers.clear();
    }

    QString fallback;
    QStringList warnings;
    std::vector<Question> questions;
    QStringList answers;
};

} // namespace korrin::test
