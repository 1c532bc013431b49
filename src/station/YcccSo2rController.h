#pragma once
#include "platform/ExternalDevice.h"
#include "platform/MorseKeyer.h"

#include <QObject>
#include <QString>
#include <memory>
#include <QVariantMap>

// The keyer of the YCCC SO2R box (keyer type 2 of the keyer manager). The box itself is not
// driven yet: this keyer keys nothing.
class YcccSo2rBoxKeyer : public MorseKeyer {
public:
    void stopSending() override {}
    void setSpeed(qint64 wordsPerMinute) override { (void)wordsPerMinute; }
    void sendCharacter(QChar c) override { (void)c; }
    void tune(qint64 state) override { (void)state; }
    MorseKeyerDelegate* keyerDelegate() const override { return m_delegate; }
    void setKeyerDelegate(MorseKeyerDelegate* delegate) override { m_delegate = delegate; }
    QString keyerClassName() const override { return QStringLiteral("YcccSo2rBoxKeyer"); }

private:
    MorseKeyerDelegate* m_delegate = nullptr;
};

// The WinKeyer-style keyer inside the SO2R Mini (keyer type 1). Not driven yet: keys nothing.
class YcccSo2rMiniKeyer : public MorseKeyer {
public:
    void stopSending() override {}
    void setSpeed(qint64 wordsPerMinute) override { (void)wordsPerMinute; }
    void sendCharacter(QChar c) override { (void)c; }
    void tune(qint64 state) override { (void)state; }
    MorseKeyerDelegate* keyerDelegate() const override { return m_delegate; }
    void setKeyerDelegate(MorseKeyerDelegate* delegate) override { m_delegate = delegate; }
    bool canSendMessage() const override { return true; }
    bool canEnableKeyOutputs() const override { return true; }
    QString keyerClassName() const override { return QStringLiteral("YcccSo2rMiniKeyer"); }

private:
    MorseKeyerDelegate* m_delegate = nullptr;
};

// The SO2R box device as the keyer manager asks after it.
class YcccSo2rBox {
public:
    bool isAvailable() const { return false; } // the box is not driven yet
};

// The SO2R switch box or SO2R Mini, a member of the device list. Its flags say whether an SO2R
// keyer is to be used ("UseYcccSo2rBoxKeyer"), the Mini rather than the box
// ("UseSo2rMiniInsteadOfBox") and whether the Mini is enabled ("MiniIsEnabled").
// Until its devices are built the device-list operations have nothing to do.
class YcccSo2rController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("YcccSo2rController");
    // The registry's instance of that name, made on first call.
    static YcccSo2rController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

    // Registers the defaults of its settings; called once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();

    const YcccSo2rBox* box() const { return &m_box; }
    // The SO2R Mini device; none until it is built.
    QObject* mini() const { return nullptr; }

private:
    YcccSo2rController() = default;
    YcccSo2rBox m_box;
};
