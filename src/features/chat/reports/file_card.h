#pragma once

// The card of one report under an answer: a badge, the report name, "报告已完成 · 点击查看 · MD · PDF"
// and a "下载" button whose menu saves the report as PDF or as Markdown. A tap on the card opens the
// report with the system's program. Drawn from the report palette at paint time.

#include "data/models/attached_file.h"
#include "data/models/chat_message.h"
#include "design/tokens/report_palette.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ArcSpinner;
class DioClient;
class FileCardState;

// The menu below "下载": "PDF" (适合打印和分享) and "MD" (适合编辑和查看源文).
class FormatMenu : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString value, label, hint;
        int icon;
    };
    static QList<Entry> entries();

    // `popup`: a window of its own that closes when the user clicks elsewhere.
    explicit FormatMenu(QWidget *parent = nullptr, bool popup = true);
    QRect rowRect(int row) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowAt(const QPoint &pos) const;
    int hovered_ = -1;
};

class FileCard : public QWidget {
    Q_OBJECT
public:
    explicit FileCard(QList<AttachedFile> files, QWidget *parent = nullptr, DioClient *client = nullptr);

    FileCardState &state() const { return *state_; }
    // "报告已完成 · 点击查看 · MD · PDF" ("点击查看" only for a report the system's program may open).
    QString metaLine() const;
    QRect downloadButtonRect() const;
    FormatMenu *formatMenu() const { return menu_; }
    ArcSpinner *spinner() const { return spinner_; }
    void openFormatMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = ReportPalette::FileCardStyle{}.height;
    static constexpr int kMaxWidth = ReportPalette::FileCardStyle{}.maxWidth;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QString buttonLabel() const { return QStringLiteral("下载"); }

    FileCardState *state_;
    ArcSpinner *spinner_;
    QPointer<FormatMenu> menu_;
    bool hover_ = false, buttonHover_ = false, pressed_ = false;
};

// The file area of an answer: one card per group of its files, stacked.
QWidget *makeFileArea(const ChatMessage &message, QWidget *parent);
// Makes the message bubbles show their files through makeFileArea.
void installFileCards();
