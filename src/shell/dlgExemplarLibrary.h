#pragma once
// The exemplar library's window: the exemplars it holds (make, model, file, when learned), and
// removing one. It reads the library when shown and after each removal; it never creates it.

#include "shell/Dialogs.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace pellvane {

class dlgExemplarLibrary : public QDialog {
    Q_OBJECT

  public:
    // `ask` confirms a removal; tests answer in code.
    dlgExemplarLibrary(QString libraryPath, QuestionAsker ask, QWidget* parent = nullptr);

    // Reads the library again.
    void Reload();
    // Removes the selected exemplar once the user confirms.
    void RemoveSelected();
    // The list of exemplars; the exemplar's number is the first column's Qt::UserRole.
    QTreeWidget* Exemplars() const { return lvExemplars_; }
    // What the window says about the library: empty, or why it cannot be read.
    QString State() const;

  private:
    QString path_;
    QuestionAsker ask_;
    QLabel* lblPath_ = nullptr;
    QLabel* lblState_ = nullptr;
    QTreeWidget* lvExemplars_ = nullptr;
    QPushButton* cmdRemove_ = nullptr;
};

} // namespace pellvane
