// The results screen's Content Credentials pane: the verified state of the file's manifest, what
// it states, and the one-line summary beside the classic rating, under the evidence.

#include "shell/frmMain.h"

#include "analysis/ContentCredentialsFindings.h"
#include "report/ContentCredentialsReport.h"
#include "shell/Labels.h"
#include "shell/frmMainParts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace pellvane {

using namespace main_window;

QWidget* frmMain::BuildCredentialsPane() {
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);
    lblCredentials_ = PlainLabel(pane, "lblCredentials");
    lblCredentials_->setWordWrap(false);
    lblCredentials_->setFont(Resized(font(), 8.5, QFont::DemiBold));
    column->addWidget(lblCredentials_);
    txtCredentials_ = new QPlainTextEdit(pane);
    txtCredentials_->setObjectName(QStringLiteral("txtCredentials"));
    txtCredentials_->setReadOnly(true);
    txtCredentials_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtCredentials_->setMinimumHeight(56);
    column->addWidget(txtCredentials_, 1);
    return pane;
}

// The heading names the state; the summary comes first, as the pane is small, then the facts
// one a line. Text from the file is shown as plain text, never as markup.
void frmMain::ShowCredentials(const AnalysisReport& report) {
    const provenance::ContentCredentials& credentials = report.contentCredentials;
    const QString state = credentials.present ? QString::fromStdString(StateName(credentials.state))
                                              : Text("Window.Main.Credentials.None", "none");
    lblCredentials_->setText(Text("Window.Main.Credentials", "Content Credentials") + QStringLiteral(": ") +
                             state);
    lblCredentials_->setProperty("state", credentials.present ? state : QString());
    lblCredentials_->style()->unpolish(lblCredentials_);
    lblCredentials_->style()->polish(lblCredentials_);
    QString text = QString::fromStdString(report::CredentialSummary(report)) + QLatin1Char('\n');
    for (const report::CredentialFact& fact : report::CredentialFacts(credentials, false))
        if (fact.key != "Report.Credentials.State")
            text += QString::fromStdString(fact.label + ": " + fact.value) + QLatin1Char('\n');
    txtCredentials_->setPlainText(text.trimmed());
}

} // namespace pellvane
