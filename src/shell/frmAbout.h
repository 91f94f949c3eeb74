#pragma once
// The About window: title, version, copyright with the translator's credit, the legal
// notice, and a button to the maker's update page.

#include "shell/Dialogs.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QUrl;

namespace pellvane {

class frmAbout : public QDialog {
    Q_OBJECT

  public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Opens a web page in the browser, false when it could not: the desktop's opener and a
    // message box unless a test puts others in their place.
    using UrlOpener = std::function<bool(const QUrl& url)>;
    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    void SetMessagePresenter(MessagePresenter presenter) { showMessage_ = std::move(presenter); }

  private:
    void ApplyTexts();
    void OpenUpdatePage();

    UrlOpener openUrl_;
    MessagePresenter showMessage_ = ShowMessageBox;

    QLabel* lblTitle_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblCopyright_ = nullptr;
    QLabel* lblDisclaimer_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdUpdate_ = nullptr;
};

} // namespace pellvane
