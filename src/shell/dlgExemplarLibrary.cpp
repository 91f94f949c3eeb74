/*
 * Shows the exemplars of one library file in a list and lets the user remove one of them. The
 * constructor builds the path label, the list, a state label and the buttons, then calls Reload.
 * Reload opens the library read-only, and only when its file exists, then fills the list and sets
 * the state text. RemoveSelected confirms through the injected asker and opens the library again.
 * It removes the exemplar by the id stored in the row, then reloads and replaces the state text
 * with the problem if there is one.
 */
#include "shell/dlgExemplarLibrary.h"

#include "analysis/exemplars/ExemplarLibrary.h"
#include "base/Text.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pellvane {
namespace {

// Looks the key up in the "Window" section of the translation, with the English text as the
// fallback.
QString Text(std::string_view key, std::string_view english) {
    return QString::fromStdString(GetText("Window", key, english));
}

// Converts using the string's own length rather than searching for a terminator.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The row's columns are make, model, file and learned-at. The exemplar's id is kept in column 0's
// Qt::UserRole for removal, and every column shows the SHA-256 as its tooltip.
QTreeWidgetItem* ExemplarItem(const Exemplar& exemplar) {
    auto* item = new QTreeWidgetItem({FromUtf8(exemplar.signature.make), FromUtf8(exemplar.signature.model),
                                      FromUtf8(exemplar.fileName), FromUtf8(exemplar.learnedAt)});
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(exemplar.id));
    for (int column = 0; column < 4; ++column)
        item->setToolTip(column, QStringLiteral("SHA-256 ") + FromUtf8(exemplar.sha256));
    return item;
}

} // namespace

dlgExemplarLibrary::dlgExemplarLibrary(QString libraryPath, QuestionAsker ask, QWidget* parent)
    : QDialog(parent), path_(std::move(libraryPath)), ask_(std::move(ask)) {
    setObjectName(QStringLiteral("dlgExemplarLibrary"));
    setWindowTitle(Text("Window.Library.Title", "Exemplar Library"));
    auto* layout = new QVBoxLayout(this);
    // Plain text, so the path is never read as rich text.
    lblPath_ = new QLabel(QDir::toNativeSeparators(path_), this);
    lblPath_->setTextFormat(Qt::PlainText);
    lblPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblPath_);
    lvExemplars_ = new QTreeWidget(this);
    lvExemplars_->setObjectName(QStringLiteral("lvExemplars"));
    lvExemplars_->setRootIsDecorated(false);
    lvExemplars_->setHeaderLabels({Text("Window.Library.Make", "Make"), Text("Window.Library.Model", "Model"),
                                   Text("Window.Library.File", "File"),
                                   Text("Window.Library.LearnedAt", "Learned at (UTC)")});
    layout->addWidget(lvExemplars_);
    lblState_ = new QLabel(this);
    lblState_->setObjectName(QStringLiteral("lblLibraryState"));
    lblState_->setTextFormat(Qt::PlainText);
    lblState_->setWordWrap(true);
    layout->addWidget(lblState_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    cmdRemove_ = buttons->addButton(Text("Window.Library.Remove", "&Remove"), QDialogButtonBox::ActionRole);
    cmdRemove_->setObjectName(QStringLiteral("cmdRemoveExemplar"));
    connect(cmdRemove_, &QPushButton::clicked, this, &dlgExemplarLibrary::RemoveSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Remove is enabled only while at least one row is selected.
    connect(lvExemplars_, &QTreeWidget::itemSelectionChanged, this,
            [this] { cmdRemove_->setEnabled(!lvExemplars_->selectedItems().isEmpty()); });
    layout->addWidget(buttons);
    resize(720, 420);
    Reload();
}

QString dlgExemplarLibrary::State() const {
    return lblState_->text();
}

void dlgExemplarLibrary::Reload() {
    lvExemplars_->clear();
    // Clearing the list also drops the selection, so Remove stays disabled until the user picks a
    // row again.
    cmdRemove_->setEnabled(false);
    LibraryResult<std::vector<Exemplar>> listed;
    // Showing the library never creates it.
    if (QFileInfo::exists(path_)) {
        cExemplarLibrary library;
        listed.problem = library.Open(path_.toStdString(), LibraryAccess::Read);
        // List's result replaces `listed` as a whole, including its problem.
        if (listed.Ok()) listed = library.List();
    }
    // When the file does not exist, `listed.value` stays empty and no rows are added.
    for (const Exemplar& exemplar : listed.value)
        lvExemplars_->addTopLevelItem(ExemplarItem(exemplar));
    for (int column = 0; column < lvExemplars_->columnCount(); ++column)
        lvExemplars_->resizeColumnToContents(column);
    if (!listed.Ok())
        lblState_->setText(Text("Window.Library.Unreadable", "The library cannot be read:") +
                           QLatin1Char(' ') + FromUtf8(listed.problem));
    else if (listed.value.empty())
        lblState_->setText(Text("Window.Library.Empty", "The library holds no exemplars yet."));
    else
        lblState_->setText(Text("Window.Library.Count", "%1 exemplars").arg(listed.value.size()));
}

void dlgExemplarLibrary::RemoveSelected() {
    const QList<QTreeWidgetItem*> selected = lvExemplars_->selectedItems();
    if (selected.isEmpty()) return;
    // Only the first selected row is removed.
    const QTreeWidgetItem& item = *selected.front();
    const UserMessage question{
        QMessageBox::Question, windowTitle(),
        Text("Window.Library.RemoveQuestion", "Remove the exemplar %1 %2 (%3) from the library?")
            .arg(item.text(0), item.text(1), item.text(2))};
    // With no asker set, or when the answer is no, nothing is opened or removed.
    if (!ask_ || !ask_(*this, question)) return;
    cExemplarLibrary library;
    std::string problem = library.Open(path_.toStdString(), LibraryAccess::Read);
    if (problem.empty())
        problem = library.Remove(std::to_string(item.data(0, Qt::UserRole).toLongLong())).problem;
    // The list is reloaded even after a failure. Reload rewrites the state text, so the problem
    // has to be set after it or it would be lost.
    Reload();
    if (!problem.empty())
        lblState_->setText(Text("Window.Library.Unreadable", "The library cannot be read:") +
                           QLatin1Char(' ') + FromUtf8(problem));
}

} // namespace pellvane
