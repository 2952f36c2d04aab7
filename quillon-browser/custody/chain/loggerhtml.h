#pragma once

#include "custody/chain/loggerbase.h"

#include <QByteArrayList>
#include <QJsonArray>

// The HTML activity page. Rows are kept in memory and the page is written
// through a save file when released or destroyed, from the first usable
// template; the rows of an earlier page in the same file come first.
class LoggerHtml : public LoggerBase
{
public:
    explicit LoggerHtml(const QString &path);
    ~LoggerHtml() override;

    void write(Event *event) override;
    // Writes the page with every row so far; writing again without new rows
    // does nothing. False when the page could not be saved.
    bool writePage();

    // The substitution of the rows into a template, safe inside a script element.
    static QString scriptSafeJson(const QJsonArray &rows);
    // The first template that is not empty and holds the data marker, in the
    // order: working folder, program folder, installed data folder, resource;
    // else a built-in one.
    static QString loadTemplate();
    // The rows embedded in a page this logger wrote; false when it holds none.
    static bool rowsOfPage(const QString &page, QJsonArray *rows);

private:
    void readEarlierPage();
    bool keepUnreadableEarlierPage();
    // The JSON text made safe inside a script element.
    static QString scriptSafe(QString json);

    // The earlier page's rows first, then this run's, each as compact JSON
    // text: a long acquisition keeps many, and text is the smallest form.
    QByteArrayList m_rows;
    bool m_pageCurrent = false;
    bool m_earlierUnreadable = false;
};
