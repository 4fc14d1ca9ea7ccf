#pragma once

#include <QAbstractNativeEventFilter>
#include <QString>
#include <functional>

// A system-wide hot key (Ctrl+Space). RegisterHotKey on Windows; on X11 a key grab on the root
// window, also with NumLock and CapsLock held. Where neither can be had, register() says false.
class GlobalHotKey : public QAbstractNativeEventFilter {
public:
    GlobalHotKey();
    ~GlobalHotKey() override;

    // Ctrl+Space; the handler runs on the UI thread when the key is pressed.
    bool registerCtrlSpace(std::function<void()> handler);
    void unregister();
    const QString &identifier() const { return id_; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> handler_;
    QString id_;
    bool registered_ = false;
    unsigned keycode_ = 0;
};
