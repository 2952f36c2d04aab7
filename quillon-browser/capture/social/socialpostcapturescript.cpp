#include "capture/social/socialpostcapture.h"

// Runs in an isolated world, so the page cannot replace JSON, URL or the
// array methods used here; it can only shape the document that is read.
// Every limit is checked before the text it guards is copied or serialised.
QString SocialPostCapture::snapshotScript()
{
    return QStringLiteral(R"JS((function () {
  'use strict';
  const sourceLimit = 2097152;
  const totalLimit = 7340032;
  const scanLimit = 16777216;
  const examinedLimit = 512;
  const keptLimit = 128;
  const knownIds = ['__UNIVERSAL_DATA_FOR_REHYDRATION__', 'SIGI_STATE', '__NEXT_DATA__'];
  const domains = ['facebook.com', 'instagram.com', 'tiktok.com'];
  const facebookKeys = ['story_fbid', 'v', 'id'];

  function utf8Length(text) {
    let bytes = 0;
    for (let i = 0; i < text.length; ++i) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) {
        bytes += 1;
      } else if (unit < 0x800) {
        bytes += 2;
      } else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length
                 && text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) < 0xe000) {
        bytes += 4;
        ++i;
      } else {
        bytes += 3; // a lone surrogate is written as U+FFFD
      }
    }
    return bytes;
  }

  function onDomain(host, domain) {
    return host === domain || host.endsWith('.' + domain);
  }

  function sanitize(raw) {
    if (typeof raw !== 'string' || raw.length > 8192)
      return '';
    let url;
    try {
      url = new URL(raw);
    } catch (error) {
      return '';
    }
    if ((url.protocol !== 'http:' && url.protocol !== 'https:')
        || url.username !== '' || url.password !== '')
      return '';
    const host = url.hostname.toLowerCase();
    if (!domains.some(function (domain) { return onDomain(host, domain); }))
      return '';
    const kept = new URLSearchParams();
    if (onDomain(host, 'facebook.com')) {
      for (const key of facebookKeys) {
        for (const value of url.searchParams.getAll(key))
          kept.append(key, value);
      }
    }
    url.search = kept.toString();
    url.hash = '';
    return url.href;
  }

  const diagnostics = [];
  const scripts = [];
  let total = 0;
  let scanWork = 0;
  const elements = document.scripts;
  const count = elements.length;
  for (let index = 0; index < count && index < examinedLimit; ++index) {
    const element = elements[index];
    const type = (element.getAttribute('type') || '').slice(0, 128).toLowerCase();
    const id = element.getAttribute('id') || '';
    if (type !== 'application/json' && type !== 'application/ld+json' && !knownIds.includes(id))
      continue;
    if (scripts.length >= keptLimit) {
      diagnostics.push('script_count_limit');
      break;
    }
    const text = element.textContent || '';
    if (text.length > sourceLimit) {
      diagnostics.push('script_size_limit');
      continue;
    }
    if (scanWork + 3 * text.length > scanLimit) {
      diagnostics.push('source_scan_budget');
      break;
    }
    const textBytes = utf8Length(text);
    scanWork += textBytes;
    if (textBytes > sourceLimit) {
      diagnostics.push('script_size_limit');
      continue;
    }
    if (scanWork + 6 * text.length + 2048 > scanLimit) {
      diagnostics.push('source_scan_budget');
      break;
    }
    const entry = {
      id: id.slice(0, 256),
      type: type === 'application/ld+json' ? type : 'application/json',
      text: text
    };
    const size = utf8Length(JSON.stringify(entry));
    scanWork += size;
    if (total + size > totalLimit) {
      diagnostics.push('snapshot_size_limit');
      continue;
    }
    scripts.push(entry);
    total += size;
  }
  if (count > examinedLimit)
    diagnostics.push('script_scan_limit');

  const canonical = document.querySelector('link[rel="canonical"]');
  const openGraph = document.querySelector('meta[property="og:url"]');
  return JSON.stringify({
    url: sanitize(document.location ? document.location.href : ''),
    canonicalUrl: sanitize(canonical ? canonical.href : ''),
    ogUrl: sanitize(openGraph ? openGraph.getAttribute('content') : ''),
    observedAtUtc: new Date().toISOString(),
    scripts: scripts,
    dom: [],
    captureStatus: 'captured',
    captureDiagnostics: diagnostics.map(function (code) { return {code: code}; })
  });
})())JS");
}
