/*
 * Gathers the display names of one X.509 certificate from its subject, issuer, alternative-name
 * extensions and alias. The two extensions are decoded once and owned by GeneralNames for the
 * length of the call, while the X509_NAME pointers are borrowed from the certificate and must not
 * be freed. Absent fields come back as empty strings, and the fallbacks work by testing for that.
 */
#include "evidence/hostfacts/certificatenames.h"

#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

using GeneralNames = std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)>;

// The conversion allocates its buffer, which is freed once copied; a null or unconvertible value
// gives an empty string.
QString utf8Text(const ASN1_STRING *value)
{
    unsigned char *utf8 = nullptr;
    const int length = value ? ASN1_STRING_to_UTF8(&utf8, value) : -1;
    if (length < 0)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

QString attributeText(const X509_NAME *name, int nid)
{
    // Starting at -1 makes the search include entry 0, so the first attribute of this kind is
    // found.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    return index < 0 ? QString()
                     : utf8Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

GeneralNames alternativeNames(const X509 *certificate, int nid)
{
    // The result is null when the extension is missing or cannot be decoded; the list functions
    // below accept that.
    return GeneralNames(
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(certificate, nid, nullptr, nullptr)),
        GENERAL_NAMES_free);
}

bool isUserPrincipalName(const GENERAL_NAME *name)
{
    // The order guards the union: d.otherName is valid only for GEN_OTHERNAME, and utf8string may
    // be read only when the value has that type.
    return name->type == GEN_OTHERNAME && OBJ_obj2nid(name->d.otherName->type_id) == NID_ms_upn
           && name->d.otherName->value->type == V_ASN1_UTF8STRING;
}

// The first alternative name of the given GEN_ kind.
QString firstAlternativeName(const GENERAL_NAMES *names, int type)
{
    // The count of a null list is -1, so the loop does not run.
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
        if (type == GEN_OTHERNAME && isUserPrincipalName(name))
            return utf8Text(name->d.otherName->value->value.utf8string);
        // Callers pass only e-mail, DNS and URI kinds here, whose union member is ia5; a kind such
        // as a directory name would need another member.
        if (type != GEN_OTHERNAME && name->type == type)
            return utf8Text(name->d.ia5);
    }
    return {};
}

QString simpleDisplayName(const X509_NAME *name, const GENERAL_NAMES *alternatives)
{
    // The order is the priority: a name with OU "Ops" and O "Example" but no common name shows as
    // "Ops".
    for (const int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName,
                          NID_pkcs9_emailAddress}) {
        const QString text = attributeText(name, nid);
        if (!text.isEmpty())
            return text;
    }
    const QString email = firstAlternativeName(alternatives, GEN_EMAIL);
    // A name without entries leaves here with the empty e-mail, so entry 0 exists below.
    if (!email.isEmpty() || X509_NAME_entry_count(name) == 0)
        return email;
    return utf8Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, 0)));
}

QString alias(X509 *certificate)
{
    int length = 0;
    // The text belongs to the certificate and comes with its length, so it is copied by length and
    // not freed.
    const unsigned char *text = X509_alias_get0(certificate, &length);
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text), length) : QString();
}

} // namespace

CertificateNames certificateNames(X509 *certificate)
{
    const X509_NAME *subject = X509_get_subject_name(certificate);
    const GeneralNames subjectAlternatives = alternativeNames(certificate, NID_subject_alt_name);
    const GeneralNames issuerAlternatives = alternativeNames(certificate, NID_issuer_alt_name);
    CertificateNames names;
    names.issuer = simpleDisplayName(X509_get_issuer_name(certificate), issuerAlternatives.get());
    names.subject = simpleDisplayName(subject, subjectAlternatives.get());
    names.email = firstAlternativeName(subjectAlternatives.get(), GEN_EMAIL);
    if (names.email.isEmpty())
        names.email = attributeText(subject, NID_pkcs9_emailAddress);
    names.attribute = attributeText(subject, NID_commonName);
    names.friendlyName = alias(certificate);
    // Needs names.subject, which must therefore be filled in before this.
    if (names.friendlyName.isEmpty())
        names.friendlyName = names.subject;
    names.dnsName = firstAlternativeName(subjectAlternatives.get(), GEN_DNS);
    names.url = firstAlternativeName(subjectAlternatives.get(), GEN_URI);
    names.userPrincipalName = firstAlternativeName(subjectAlternatives.get(), GEN_OTHERNAME);
    return names;
}
