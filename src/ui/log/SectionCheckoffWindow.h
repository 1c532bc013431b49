#pragma once
// The section check-off window: one label per section (its object name the section code) in
// the needed-multiplier style until worked, then in the worked-before style; group titles carry
// the tag -1 and keep their look.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
#include "log/SectionCheckoffController.h"

class SectionCheckoffWindow : public QWidget {
    Q_OBJECT
public:
    explicit SectionCheckoffWindow(SectionCheckoffController* controller, QWidget* parent = nullptr);
    // The label of a section code, or null.
    QLabel* sectionLabel(const QString& code) const { return m_byCode.value(code); }
    const QList<QLabel*>& labels() const { return m_labels; }

private:
    void p_build();
    void p_restyle(int index);
    void p_restyleAll();

    QPointer<SectionCheckoffController> m_controller;
    QWidget* m_content;
    QList<QLabel*> m_labels; // by the controller's label index
    QHash<QString, QLabel*> m_byCode;
};
