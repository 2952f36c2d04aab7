// The late diagnostic's page script: a read-only walk of the main frame that
// counts known TikTok banner structures and exact English button labels. It
// returns counts only, never page text, and never enters frames or closed
// shadow roots.
#include "capture/cookieconsent/cookieconsentcontroller.h"

// Evaluates to a plain object that arrives as a map in sampleLateDiagnostic. The walk uses a stack
// of its own, and each entry carries the nearest enclosing candidate, to which a button's label is
// credited. A candidate nested in another therefore takes the buttons inside it away from the
// outer one. After the walk a candidate is recognised if it holds both labels, and recognised as
// visible if both were visible. With "Allow all" shown and "Decline optional cookies" hidden,
// recognizedBannerCount is 1 and recognizedVisibleBannerCount is 0.
QString CookieConsentController::lateSnapshotScript()
{
    // Limits bound the work on huge pages, and reaching one sets a flag instead of failing:
    // truncated for 6000 elements or 64 candidates, depthLimited for depth 48, shadowDepthLimited
    // for 8 nested shadow roots, textLimited for a label that is too long or too deep. Such a
    // label reads as null and matches neither text. Inside cookie-setting-modal no candidate
    // starts, though banner elements there are still counted. The field available is set last, so
    // after an exception it stays false, beside snapshotError and the counts gathered so far.
    // Children are pushed in reverse so that they are popped in document order.
    return QStringLiteral(R"JS((() => {
  const r = {available: false, truncated: false, depthLimited: false,
    shadowDepthLimited: false, textLimited: false, snapshotError: false,
    bannerHostCount: 0, bannerHostVisibleCount: 0, bannerOpenShadowRootCount: 0,
    openShadowRootCount: 0, openShadowHostVisibleCount: 0, innerBannerCount: 0,
    innerVisibleCount: 0, candidateCount: 0, recognizedBannerCount: 0,
    recognizedVisibleBannerCount: 0, allowLabelCount: 0, declineLabelCount: 0,
    allowVisibleCount: 0, declineVisibleCount: 0, iframeCount: 0, nodesVisited: 0,
    labelNodesVisited: 0};
  const root = document.documentElement;
  if (!root) return r;
  const MAX_QUEUED = 6000, MAX_DEPTH = 48, MAX_SHADOWS = 8, MAX_CANDIDATES = 64;
  const MAX_LABEL_TOTAL = 2000, MAX_LABEL_DEPTH = 8, MAX_LABEL_NODES = 32, MAX_LABEL_CHARS = 80;
  const candidates = [];
  const limit = {};
  const normalise = (text) => text.replace(/\s+/g, ' ').trim();
  const visible = (el) => {
    if (!el.isConnected || el.getClientRects().length === 0) return false;
    const style = getComputedStyle(el);
    if (style.display === 'none' || style.visibility === 'hidden'
        || style.visibility === 'collapse' || parseFloat(style.opacity) === 0) return false;
    if (typeof el.checkVisibility === 'function'
        && !el.checkVisibility({checkOpacity: true, checkVisibilityCSS: true})) return false;
    return true;
  };
  const readLabel = (button) => {
    let text = '';
    let nodes = 0;
    const walk = (node, depth) => {
      for (let child = node.firstChild; child; child = child.nextSibling) {
        if (nodes >= MAX_LABEL_NODES || r.labelNodesVisited >= MAX_LABEL_TOTAL) throw limit;
        ++nodes;
        ++r.labelNodesVisited;
        if (child.nodeType === Node.TEXT_NODE || child.nodeType === Node.CDATA_SECTION_NODE) {
          text += child.data;
          if (normalise(text).length > MAX_LABEL_CHARS) throw limit;
        } else if (child.nodeType === Node.ELEMENT_NODE) {
          if (depth >= MAX_LABEL_DEPTH) throw limit;
          walk(child, depth + 1);
        }
      }
    };
    try {
      walk(button, 1);
    } catch (e) {
      if (e !== limit) throw e;
      r.textLimited = true;
      return null;
    }
    return normalise(text);
  };
  const startsCandidate = (el, tag) => {
    if (tag === 'html' || tag === 'body') return false;
    const classes = el.classList;
    return (classes && (classes.contains('cookie-banner')
                        || classes.contains('cookie-consent-banner')))
        || el.id === 'tiktok-cookie-banner' || el.id === 'cookie-banner'
        || el.getAttribute('data-testid') === 'cookie-banner'
        || el.getAttribute('data-e2e') === 'cookie-banner'
        || el.getAttribute('role') === 'dialog';
  };
  const stack = [{el: root, depth: 0, shadows: 0, candidate: null, ignore: false}];
  let queued = 1;
  const pushChildren = (parent, entry, shadows) => {
    const children = parent.children;
    if (!children || children.length === 0) return;
    if (entry.depth >= MAX_DEPTH) {
      r.depthLimited = true;
      return;
    }
    for (let i = children.length - 1; i >= 0; --i) {
      if (queued >= MAX_QUEUED) {
        r.truncated = true;
        return;
      }
      ++queued;
      stack.push({el: children[i], depth: entry.depth + 1, shadows: shadows,
                  candidate: entry.candidate, ignore: entry.ignore});
    }
  };
  try {
    while (stack.length > 0) {
      const entry = stack.pop();
      const el = entry.el;
      const tag = el.localName;
      ++r.nodesVisited;
      if (tag === 'iframe' || tag === 'frame') {
        ++r.iframeCount;
        continue;
      }
      let shown;
      const isVisible = () => (shown === undefined ? (shown = visible(el)) : shown);
      if (tag === 'cookie-setting-modal') {
        entry.ignore = true;
        entry.candidate = null;
      }
      const bannerHost = tag === 'tiktok-cookie-banner';
      const innerBanner = !!el.classList && el.classList.contains('tiktok-cookie-banner');
      if (bannerHost) {
        ++r.bannerHostCount;
        if (isVisible()) ++r.bannerHostVisibleCount;
      }
      if (innerBanner) {
        ++r.innerBannerCount;
        if (isVisible()) ++r.innerVisibleCount;
      }
      if (!entry.ignore && (bannerHost || innerBanner || startsCandidate(el, tag))) {
        if (candidates.length < MAX_CANDIDATES) {
          entry.candidate = {allow: 0, decline: 0, allowVisible: 0, declineVisible: 0};
          candidates.push(entry.candidate);
        } else {
          r.truncated = true;
          entry.candidate = null;
        }
      }
      const candidate = entry.candidate;
      if (candidate && (tag === 'button' || el.getAttribute('role') === 'button')) {
        const label = readLabel(el);
        if (label === 'Allow all') {
          ++r.allowLabelCount;
          ++candidate.allow;
          if (isVisible()) {
            ++r.allowVisibleCount;
            ++candidate.allowVisible;
          }
        } else if (label === 'Decline optional cookies') {
          ++r.declineLabelCount;
          ++candidate.decline;
          if (isVisible()) {
            ++r.declineVisibleCount;
            ++candidate.declineVisible;
          }
        }
      }
      pushChildren(el, entry, entry.shadows);
      const shadow = el.shadowRoot;
      if (shadow) {
        ++r.openShadowRootCount;
        if (bannerHost) ++r.bannerOpenShadowRootCount;
        if (isVisible()) ++r.openShadowHostVisibleCount;
        if (entry.shadows < MAX_SHADOWS) pushChildren(shadow, entry, entry.shadows + 1);
        else r.shadowDepthLimited = true;
      }
    }
    r.candidateCount = candidates.length;
    for (const c of candidates) {
      if (c.allow >= 1 && c.decline >= 1) ++r.recognizedBannerCount;
      if (c.allowVisible >= 1 && c.declineVisible >= 1) ++r.recognizedVisibleBannerCount;
    }
    r.available = true;
  } catch (e) {
    r.snapshotError = true;
  }
  return r;
})())JS");
}
