#pragma once

// The records tab's list (明细): the account's totals, the kind chips, and the records page by
// page, loading the next page near the end. The records last shown stay in the file cache and
// show first on the next visit.

#include "data/models/credit_models.h"
#include "design/tokens/credit_palette.h"
#include "features/credit/credits_notifier.h"
#include "features/credit/date_range.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <optional>

class StyledButton;
class PullToRefresh;
class QListView;
class QStackedLayout;
class QTimer;
class QVBoxLayout;
class StyledText;

// The icon, its colour and its box fill of a record type.
struct TxVisual {
    QString glyph;
    QColor icon, fill;
};
TxVisual txVisual(int txType);
// Green for 0 and more, red below.
QColor amountColour(double amount);

// The shown records, plus a last row while the next page loads.
class CreditRecordsModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kFooterRole = Qt::UserRole + 1;
    explicit CreditRecordsModel(CreditsNotifier *notifier, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const CreditTransaction &record(int row) const;
    bool isFooter(int row) const;

private:
    void syncFooter();
    CreditsNotifier *notifier_;
    int shown_ = 0;  // records the view knows of
    bool footer_ = false;
};

class CreditRecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = CreditPalette::CreditRecordStyle{}.rowHeight,
                         kRowHeightWithRemark = CreditPalette::CreditRecordStyle{}.rowHeightWithRemark,
                         kGap = CreditPalette::CreditRecordStyle{}.rowGap,
                         kFooterHeight = CreditPalette::CreditRecordStyle{}.footerHeight;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    qreal spinnerAngle = 0;
};

class CreditRecordsList : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTag = QStringLiteral("CreditRecordsList");
    static constexpr int kLoadMoreDistance = 100;

    CreditRecordsList(std::optional<DateRange> dateRange, std::shared_ptr<CreditApi> api = {},
                      QWidget *parent = nullptr);

    // The date filter bar changed: a different range loads page 1 again.
    void setDateRange(const std::optional<DateRange> &range);

    CreditsNotifier *notifier() const { return notifier_; }
    QListView *listView() const { return list_; }
    CreditRecordsModel *model() const { return model_; }
    PullToRefresh *pullToRefresh() const { return pull_; }
    QList<StyledButton *> chips() const { return chips_; }
    QWidget *totalsRow() const { return totals_; }
    // "loading", "empty" or "list".
    QString shownState() const;
    // The account the totals show: the live one, else the cached one until the live one arrives.
    std::optional<CreditAccount> shownAccount() const;

private:
    QWidget *buildTotals();
    void addFilterChips(QVBoxLayout *col);
    QWidget *buildBody();
    void applyDateRangeIfNeeded();
    void onRecords();
    void onFlags();
    void onAccount();
    void refreshTotals();
    void maybeLoadMore();

    CreditsNotifier *notifier_;
    std::optional<DateRange> dateRange_;
    std::optional<std::optional<DateRange>> appliedRange_;  // none until one was applied
    std::optional<CreditAccount> cachedAccount_;
    QList<StyledButton *> chips_;
    QWidget *totals_;
    StyledText *consumed_;
    StyledText *recharged_;
    QStackedLayout *stack_;
    QWidget *loadingView_;
    QWidget *emptyView_;
    QListView *list_;
    CreditRecordsModel *model_;
    CreditRecordDelegate *delegate_;
    PullToRefresh *pull_;
    QTimer *spin_;
};
