// The reference for bench/startup.sh: a bare Qt Widgets window, frameless and of the client's
// size, showing one line of CJK text in the client's UI fonts. It logs its first frame with the
// line the script waits for in the client's log, so both are timed alike.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {
class BareWindow : public QWidget {
public:
    BareWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

protected:
    void paintEvent(QPaintEvent *) override {
        if (painted_) return;
        painted_ = true;
        std::fputs("[Splash] first frame\n", stderr);
        std::fflush(stderr);
    }

private:
    bool painted_ = false;
};
}  // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    BareWindow window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("正在初始化…合规 · 高效 · 专业"));
    QFont font;
    font.setFamilies({QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(13);
    label->setFont(font);
    layout->addWidget(label, 0, Qt::AlignCenter);
    window.resize(1540, 860);
    window.show();
    return app.exec();
}
