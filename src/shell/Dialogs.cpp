/*
 * Builds the real Qt dialogs and shows them modally. Each dialog is built by a Make function,
 * parented to the window, and owned by a unique_ptr, so it is destroyed when the calling function
 * returns. ChooseFileWithDialog runs the open dialog, hides it and its completion popup, then
 * reads the selection.
 */
#include "shell/Dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace pellvane {

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget& parent, const FileRequest& request) {
    auto dialog = std::make_unique<QFileDialog>(&parent, request.title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The patterns stay out of sight; the filters show by their translated names.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(request.nameFilters);
    // With an empty folder, the dialog keeps the starting folder it picks itself.
    if (!request.folder.isEmpty()) dialog->setDirectory(request.folder);
    return dialog;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget& parent, const UserMessage& message) {
    auto box =
        std::make_unique<QMessageBox>(message.icon, message.title, message.text, QMessageBox::Ok, &parent);
    // Messages can carry text read from the file, which must never be taken as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void CloseOpenDialog(QFileDialog& dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (completer->popup()) completer->popup()->hide();
    dialog.hide();
}

QString ChooseFileWithDialog(QWidget& parent, const FileRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(parent, request);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    CloseOpenDialog(*dialog);
    // Cancelling or accepting with nothing selected both give an empty string, which callers treat
    // as a cancel.
    if (!accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().constFirst();
}

void ShowMessageBox(QWidget& parent, const UserMessage& message) {
    // The temporary box is destroyed at the end of this statement, after exec has returned.
    MakeMessageBox(parent, message)->exec();
}

bool AskWithMessageBox(QWidget& parent, const UserMessage& question) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, question);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // With No as the default, pressing Enter answers no.
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

} // namespace pellvane
