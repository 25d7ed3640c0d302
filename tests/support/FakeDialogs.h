#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "Dialogs.h"

// Answers the window's dialogs from a script and records what was asked.
class FakeDialogs : public ui::Dialogs {
public:
    QList<QStringList> choices;  // one per open command; cancelled when none is left
    QStringList preselected;     // what each open dialog was given
    QStringList messages;        // "caption|text"
    QList<bool> exitAnswers;     // refused when none is left
    int exitQuestions = 0;
    QList<bool> clearAnswers;  // "Evet" when none is left, as tests of the clear itself need
    int clearQuestions = 0;
    QList<QUrl> opened;
    bool browserStarts = true;

    QStringList ChoosePictures(QWidget*, const QString& pre) override {
        preselected << pre;
        return choices.isEmpty() ? QStringList() : choices.takeFirst();
    }
    void Message(QWidget*, const QString& caption, const QString& text) override {
        messages << caption + "|" + text;
    }
    bool ConfirmExit(QWidget*) override {
        ++exitQuestions;
        return exitAnswers.isEmpty() ? false : exitAnswers.takeFirst();
    }
    bool ConfirmClear(QWidget*) override {
        ++clearQuestions;
        return clearAnswers.isEmpty() ? true : clearAnswers.takeFirst();
    }
    // The opener's failure, to be reported as late as a test likes.
    std::function<void()> openFailed;

    void OpenUrl(const QUrl& url, std::function<void()> failed) override {
        opened << url;
        openFailed = failed;
        if (!browserStarts) failed();
    }
};
