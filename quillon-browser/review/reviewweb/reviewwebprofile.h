#pragma once

#include <QQmlParserStatus>
#include <QQuickWebEngineProfile>

class ReviewRequestGuard;

// The web profile of one review web view (QML type ReviewWebProfile of
// module Sablonet.ReviewWeb): off the record under no storage name, its
// request guard installed from the start, page scripts off, no window opened
// by a page, local content barred from file and remote URLs, no outside
// program started for an unknown scheme. It takes the rule of its guard from
// the review mode of the QML engine that makes it; outside review mode it
// shows no file at all. A storage name or offTheRecord set from QML is taken
// back at once, but the engine has by then written its preferences folder
// (measured): QML sets neither. GUI thread.
class ReviewWebProfile : public QQuickWebEngineProfile, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit ReviewWebProfile(QObject *parent = nullptr);

    static void registerQmlType();

    ReviewRequestGuard *guard() const;

    void classBegin() override;
    void componentComplete() override;

private:
    void lockSettings();
    void keepOffTheRecord();

    // A child: the engine asks it until the profile itself is gone.
    ReviewRequestGuard *m_guard = nullptr;
};
