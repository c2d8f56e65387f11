/*
 * A file-dialog sink for tests. It is installed while it lives, records each caption asked for,
 * and answers from its queue, with an empty string once the queue is empty.
 */
#include "support/file_dialog_answers.h"

namespace costrel::test {

FileDialogAnswers::FileDialogAnswers()
{
    widgets::installFileDialogSink(this);
}

FileDialogAnswers::~FileDialogAnswers()
{
    widgets::installFileDialogSink(nullptr);
}

QString FileDialogAnswers::answer(const QString& caption, const QString&, const QString&)
{
    captions_ << caption;
    return answers_.isEmpty() ? QString() : answers_.dequeue();
}

} // namespace costrel::test
