#pragma once

#include "vevovovirlib_global.h"

#include "workspace/socialpost.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <QVariant>

#include <functional>

class HiddenScraperRequest;
class QQuickWebEngineView;

// Collects, for one evidence item at a time, the social-network data seen in
// the acquisition browser: contact lists, the target profile and posts, and
// writes them beside the evidence. The acquisition controller owns one and
// publishes it to QML, where the window registers its hidden web view.
//
// GUI thread only: every call comes from the thread that created it, and
// nothing here is locked.
class VEVOVOVIRLIB_EXPORT Scrapper : public QObject
{
    Q_OBJECT

public:
    // One contact list.
    struct data
    {
        // The list's data lines without the counter column, one field per
        // entry, each as captured: the output step quotes what needs quoting.
        QList<QStringList> rows;
        // Identifiers already listed, so that a contact is added once.
        QSet<QString> ids;
        // The CSV header line, without line end; set by the list's parser.
        QString header;

        // Appends row unless id is listed already; true when it was added.
        bool add(const QString &id, const QStringList &row);
        void clear();
    };

    using NetworkGetter = std::function<QByteArray(const QUrl &)>;

    explicit Scrapper(QObject *parent = nullptr);
    ~Scrapper() override;

    // Fetches post thumbnails instead of a plain GET when set.
    void setNetworkGetter(NetworkGetter getter);

    // Loads the profile or group behind the page shown in view in the hidden
    // view and writes the target-profile files under outputBase. done(true):
    // go on with the capture (also when no profile could be had); false: the
    // load was cancelled. initScrap waits for the end in a local event loop.
    void initScrap(const QString &outputBase, QQuickWebEngineView *view);
    void initScrapAsync(const QString &outputBase, QQuickWebEngineView *view,
                        std::function<void(bool)> done);
    void cancelInitScrap();

    // Parses one page by its site into the collected lists and posts.
    void scrap(const QString &html, const QString &url);
    // Writes the target-profile files of a loaded profile page.
    void scrapFacebookProfile(const QString &html, const QString &url);

    // Writes what was collected beside the evidence: a CSV file per non-empty
    // list and the posts file, both named from base (the evidence folder,
    // "/" and the evidence id); records the evidence and its posts in the
    // target database when its path is given; then clears the collection.
    void dump(const QString &targetDatabasePath, const QString &evidenceId,
              const QString &base);
    // The same under the output base of the last call.
    void dump(const QString &targetDatabasePath, const QString &evidenceId);

    // Forgets everything collected for the current evidence, output base included.
    void discardScrap();

    // The profile or group identifier in a Facebook address; marker is the
    // path part before a group identifier ("groups/").
    static QString idFromUrl(const QString &url, const QString &marker);

signals:
    void metadataUnavailable(QString evidenceId, QString reason);

public slots:
    // Registers the hidden web view; anything but a web view unregisters it.
    void initScrapperBrowser(const QVariant &view);

private:
    friend struct ScrapperProbe;

    void clear();

    // Makes the folder of an output base; false (logged) when there is none.
    static bool prepareOutput(const QString &base);
    void writeOutputs(const QString &targetDatabasePath, const QString &evidenceId);
    void writeLists() const;
    void writePostsFile() const;
    void writeTargetDatabase(const QString &path, const QString &evidenceId);
    static QString dump(const data &list);

    // Sets length to the extent of the element tag that starts html.
    static void fixTag(QStringView html, const QString &tag, int &length);
    static QString idFromHref(const QString &href);

    static QString prefix(const QString &path);
    static QString profileInfoFile(const QString &base);
    static QString profileSourceFile(const QString &base);

    void scrapFacebook(const QString &html);
    void scrapFacebookUsers(const QString &closingMarker, QStringView html,
                            const QString &profileFile, data &list);
    void scarpFacebookGroups(const QString &itemMarker, QString html, const QString &profileFile,
                             data &list);
    void scrapFacebookPosts(const QString &html);
    bool validateFacebookPost(const QString &post);
    // Hands validate each tag element found around an occurrence of marker,
    // with its relative links made absolute under origin.
    static void scrapPostElements(const QString &html, const QString &marker,
                                  const QString &tag, const QString &origin,
                                  const std::function<void(const QString &)> &validate);
    void scrapInsta(const QString &html, data &list);
    void scrapInstaPosts(const QString &html);
    bool validateInstaPost(const QString &post);
    void scrapTelegram(const QString &html, data &list);
    void scrapTikTokPosts(const QString &html);
    bool validateTikTokPost(const QString &post, const bool &profileGrid);

    NetworkGetter networkGetter;
    QString lastHtml;
    QString lastUrl;
    bool hasLast = false;
    // Ordered by key, the order the posts are written in.
    QMap<QString, SocialPost::data> posts;
    QString outputBase;
    // Observers only: neither owns its object.
    QPointer<HiddenScraperRequest> request;
    QPointer<QObject> hiddenView;
    data telegramSubscribers;
    data instagramFollowers;
    data facebookFriends;
    data facebookGroups;
    data facebookLikes;
};
