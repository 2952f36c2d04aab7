#pragma once

#include <QString>

struct x509_st;

// The names a root certificate is listed by, each taken from the
// certificate's own fields; a name the certificate lacks is empty.
struct CertificateNames
{
    // Simple display names: the first common name, organisational unit,
    // organisation or e-mail attribute, else the alternative name's e-mail,
    // else the name's first attribute.
    QString issuer;
    QString subject;
    // The subject alternative name's first e-mail, else the e-mail attribute.
    QString email;
    // With no attribute asked for: the common name.
    QString attribute;
    // The certificate's alias (a trusted certificate's friendly name), else
    // the subject's simple display name.
    QString friendlyName;
    // The first of each kind in the subject alternative name.
    QString dnsName;
    QString url;
    QString userPrincipalName;
};

CertificateNames certificateNames(x509_st *certificate);
