#pragma once

// A QR code drawn with QPainter from libqrencode's modules: square dark modules inside a quiet
// margin, on no background of its own (a white one in the dark theme, where dark modules on the
// dark card could not be scanned). A text that cannot be encoded (longer than any QR code holds)
// leaves the square with a message in place of the code, never blank.

#include "design/tokens/credit_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

struct QrMatrix {
    int size = 0;         // modules per side; 0 when the text could not be encoded
    QList<bool> modules;  // row by row, true for a dark module
    bool at(int x, int y) const { return modules.value(y * size + x); }
    static QrMatrix encode(const QString &text);
};

class QrCodeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = CreditPalette::QrCodeStyle{}.size;
    static inline const QString kEncodeFailedText = QStringLiteral("二维码生成失败");
    explicit QrCodeView(const QString &text, QWidget *parent = nullptr);
    const QrMatrix &matrix() const { return matrix_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QrMatrix matrix_;
};
