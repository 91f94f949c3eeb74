#pragma once
// What the source files of the main window share: its text lookup, fonts, link labels and the
// layout constants more than one part reads. Only frmMain's own files include this.

#include "base/Text.h"

#include <QFont>
#include <QLabel>
#include <QString>

#include <string_view>

namespace pellvane::main_window {

inline constexpr int kStatusIconSize = 22;
inline constexpr int kRatingImageSize = 42;
inline constexpr int kMessageIconSize = 24;
inline constexpr int kPreviewWidth = 264;

// The window opens at its preferred size where the screen has room for it, and never larger
// than the screen's free area; the body scrolls when the window is smaller than its content,
// so that the buttons under it stay in reach.
inline constexpr QSize kPreferredSize(900, 720);
inline constexpr QSize kMinimumSize(480, 360);

// The row of the report a list item shows.
inline constexpr int kRowIndexRole = Qt::UserRole + 1;

// The list's hidden columns hold the sort keys: the status level and the caption.
inline constexpr int kColumnCount = 4;
inline constexpr int kLevelColumn = 2;
inline constexpr int kCaptionColumn = 3;

inline QString Text(std::string_view key, std::string_view english) {
    return QString::fromStdString(GetText("Window", key, english));
}

inline QString WithoutAccelerator(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

inline QFont Resized(QFont font, qreal pointSize, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

inline QLabel* LinkLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

inline void SetLinkCaption(QLabel* link, const QString& caption) {
    link->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
}

} // namespace pellvane::main_window
