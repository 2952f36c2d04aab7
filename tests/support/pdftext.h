#pragma once

#include <QPdfDocument>
#include <QRegularExpression>
#include <QStringList>

// The text of every page of a PDF, read back as a reader's viewer sees it.
class PdfText
{
public:
    explicit PdfText(const QString &path)
    {
        QPdfDocument document;
        m_loaded = document.load(path) == QPdfDocument::Error::None;
        for (int page = 0; m_loaded && page < document.pageCount(); ++page)
            m_pages.append(document.getAllText(page).text());
    }

    bool loaded() const { return m_loaded; }
    int pageCount() const { return m_pages.size(); }
    QString page(const int index) const { return m_pages.value(index); }
    // Page text without any white space, so that wrapped lines read as one.
    QString compactPage(const int index) const
    {
        return QString(m_pages.value(index)).remove(QRegularExpression(QStringLiteral("\\s")));
    }
    QString compactAll() const
    {
        QString all;
        for (int i = 0; i < m_pages.size(); ++i)
            all += compactPage(i);
        return all;
    }
    int count(const QString &text) const { return compactAll().count(text); }
    // Index of the first page holding the text (white space ignored), or -1.
    int pageOf(const QString &text) const
    {
        const QString compact = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
        for (int i = 0; i < m_pages.size(); ++i) {
            if (compactPage(i).contains(compact))
                return i;
        }
        return -1;
    }

private:
    bool m_loaded = false;
    QStringList m_pages;
};
