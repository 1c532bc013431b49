#pragma once
// The log window's recording indicator: a red ring with a red dot that pulses (opacity 1.0 to
// 0.2 in 0.75 s and back, endlessly) while its recording controller records anything, and
// shows the controller's window when clicked.
#include <QLabel>
#include <QPointer>

class AudioRecordingController;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

class RecordingIndicatorView : public QLabel {
    Q_OBJECT
public:
    explicit RecordingIndicatorView(QWidget* parent = nullptr);

    void setRecordingController(AudioRecordingController* controller);
    AudioRecordingController* recordingController() const { return m_controller; }
    bool isAnimating() const;
    QPropertyAnimation* animation() const { return m_animation; }
    QGraphicsOpacityEffect* opacityEffect() const { return m_effect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return {18, 18}; }

private:
    void setAnimate(bool on);
    QPointer<AudioRecordingController> m_controller;
    QMetaObject::Connection m_connection;
    QGraphicsOpacityEffect* m_effect;
    QPropertyAnimation* m_animation;
};
