/*
 * Forwards static calls to the inner members of a Scrapper that the test passes in, and keeps no
 * state of its own. A test typically runs a parser on a page through one of the functions and then
 * reads the result through list() or posts(). Those two return references into the scraper, so
 * they can also fill its collections beforehand, and they are valid only while that scraper lives.
 */
#pragma once

#include "osint/hiddenscraperrequest.h"
#include "osint/scrapper.h"

// Opens Scrapper's collections, memo and text functions to the tests. A
// friend of the class; never instantiated.
struct ScrapperProbe
{
    // The contact lists, in the class's order.
    enum class List { TelegramSubscribers, InstagramFollowers, FacebookFriends, FacebookGroups,
                      FacebookLikes };

    // Maps the enum value to the scraper's own member, not to a copy; what is written through the
    // reference is what the parsers see next.
    static Scrapper::data &list(Scrapper &scrapper, List which)
    {
        // Without a default branch the compiler can warn when a new enum value is not handled
        // here.
        switch (which) {
        case List::TelegramSubscribers:
            return scrapper.telegramSubscribers;
        case List::InstagramFollowers:
            return scrapper.instagramFollowers;
        case List::FacebookFriends:
            return scrapper.facebookFriends;
        case List::FacebookGroups:
            return scrapper.facebookGroups;
        // Leaves the switch for the return below it, which gives the function a result on every
        // path.
        case List::FacebookLikes:
            break;
        }
        return scrapper.facebookLikes;
    }
    // Storing the result in a plain auto variable makes a copy that later parsing does not change;
    // bind it to a reference to follow the scraper.
    static QMap<QString, SocialPost::data> &posts(Scrapper &scrapper) { return scrapper.posts; }

    // the memo of the last page
    static void setLast(Scrapper &scrapper, const QString &html, const QString &url)
    {
        // The flag is separate from the texts, so a memo of an empty page with an empty address
        // still counts as present.
        scrapper.lastHtml = html;
        scrapper.lastUrl = url;
        scrapper.hasLast = true;
    }
    static bool hasLast(const Scrapper &scrapper) { return scrapper.hasLast; }
    static QString lastHtml(const Scrapper &scrapper) { return scrapper.lastHtml; }
    static QString lastUrl(const Scrapper &scrapper) { return scrapper.lastUrl; }

    static QString outputBase(const Scrapper &scrapper) { return scrapper.outputBase; }
    static QObject *hiddenView(const Scrapper &scrapper) { return scrapper.hiddenView; }
    static bool hasRequest(const Scrapper &scrapper) { return !scrapper.request.isNull(); }
    // The hidden load in progress; null when none.
    static HiddenScraperRequest *request(const Scrapper &scrapper) { return scrapper.request; }
    static bool hasNetworkGetter(const Scrapper &scrapper)
    {
        // Tells only whether a getter is set; it is not called, so nothing is fetched.
        return bool(scrapper.networkGetter);
    }

    // text functions
    static void fixTag(QStringView html, const QString &tag, int &length)
    {
        // The length goes on by reference, so a change made by fixTag() arrives in the test's own
        // variable.
        Scrapper::fixTag(html, tag, length);
    }
    static QString idFromHref(const QString &href) { return Scrapper::idFromHref(href); }

    static void setOutputBase(Scrapper &scrapper, const QString &base)
    {
        // Sets the member directly, so no other step of the class runs along with it.
        scrapper.outputBase = base;
    }
    static QString prefix(const QString &path) { return Scrapper::prefix(path); }
    static QString profileInfoFile(const QString &base) { return Scrapper::profileInfoFile(base); }
    static QString profileSourceFile(const QString &base)
    {
        return Scrapper::profileSourceFile(base);
    }

    // Facebook parsers
    static void scrapFacebook(Scrapper &scrapper, const QString &html)
    {
        scrapper.scrapFacebook(html);
    }
    static void scrapFacebookUsers(Scrapper &scrapper, const QString &closingMarker,
                                   QStringView html, const QString &profileFile, List which)
    {
        // The parser takes its target list as an argument. It is picked with list(), so the test
        // reads the rows back with the same enum value.
        scrapper.scrapFacebookUsers(closingMarker, html, profileFile, list(scrapper, which));
    }
    static void scrapFacebookPosts(Scrapper &scrapper, const QString &html)
    {
        // Unlike the user parser, this one is given no target list; posts are read through
        // posts().
        scrapper.scrapFacebookPosts(html);
    }
    static bool validateFacebookPost(Scrapper &scrapper, const QString &post)
    {
        return scrapper.validateFacebookPost(post);
    }

    // Instagram, Telegram and TikTok pages, into the scraper's own lists
    static void scrapInsta(Scrapper &scrapper, const QString &html)
    {
        // The target is fixed to the follower list, which the test reads as
        // List::InstagramFollowers.
        scrapper.scrapInsta(html, scrapper.instagramFollowers);
    }
    static void scrapInstaPosts(Scrapper &scrapper, const QString &html)
    {
        scrapper.scrapInstaPosts(html);
    }
    static bool validateInstaPost(Scrapper &scrapper, const QString &post)
    {
        return scrapper.validateInstaPost(post);
    }
    static void scrapTelegram(Scrapper &scrapper, const QString &html)
    {
        // Here the target is the subscriber list, read as List::TelegramSubscribers.
        scrapper.scrapTelegram(html, scrapper.telegramSubscribers);
    }
    static void scrapTikTokPosts(Scrapper &scrapper, const QString &html)
    {
        scrapper.scrapTikTokPosts(html);
    }
    static bool validateTikTokPost(Scrapper &scrapper, const QString &post, bool profileGrid)
    {
        // Only the TikTok check takes the profileGrid flag; it is passed on unchanged.
        return scrapper.validateTikTokPost(post, profileGrid);
    }
};
