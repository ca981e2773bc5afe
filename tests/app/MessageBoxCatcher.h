#pragma once
// Answers every message box with OK (a question with its default) as soon as it is shown, and keeps
// its text, so that a test sees the messages without a modal loop stopping it. The send's choice of
// loader is answered with m_nLoaderAnswer, the standard loader unless a test asks for the fast one.

#include "res/Resource.h"
#include "res/StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class CMessageBoxCatcher : public QObject {
public:
    CMessageBoxCatcher() { qApp->installEventFilter(this); }
    ~CMessageBoxCatcher() override { qApp->removeEventFilter(this); }
    CMessageBoxCatcher(const CMessageBoxCatcher&) = delete;
    CMessageBoxCatcher& operator=(const CMessageBoxCatcher&) = delete;

    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        auto* pBox = qobject_cast<QMessageBox*>(pObject);
        if (pBox != nullptr && pEvent->type() == QEvent::Show) {
            m_texts.append(pBox->text());
            m_titles.append(pBox->windowTitle());
            // OK where there is one, else the default answer (a question's).
            const bool bLoaderChoice =
                pBox->text() == QString::fromStdString(LoadResString(IDS_SEND_FAST_LOADER));
            const QMessageBox::StandardButton nLoaderAnswer = m_nLoaderAnswer;
            QTimer::singleShot(0, pBox, [pBox, bLoaderChoice, nLoaderAnswer] {
                QAbstractButton* pOk = pBox->button(QMessageBox::Ok);
                if (bLoaderChoice) {
                    pBox->button(nLoaderAnswer)->click();
                } else {
                    (pOk != nullptr ? pOk : pBox->defaultButton())->click();
                }
            });
        }
        return false;
    }

    QMessageBox::StandardButton m_nLoaderAnswer = QMessageBox::No;
    QStringList m_texts;
    QStringList m_titles;
};
