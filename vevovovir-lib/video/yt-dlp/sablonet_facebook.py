"""Facebook compatibility for yt-dlp's own Facebook extractor.

Facebook pages carry a video's data as prefetched Relay records inside
"data-sjs" JSON scripts. The stock extractor looks for those records below a
"video" key; direct records of the video are wrapped in one here, in the page
text only, before the extractor reads it. Addresses, media values and cookies
are never touched, and any parsing failure leaves the page as downloaded.
"""

import html.parser
import json
import urllib.parse

from yt_dlp.extractor.facebook import FacebookIE
from yt_dlp.utils import NO_DEFAULT

# No exported names: the class below replaces the stock extractor through its
# plugin_name instead of adding a second extractor for Facebook addresses.
__all__ = []

_FACEBOOK_DOMAIN = 'facebook.com'
_RELAY_CACHE_PREFIX = 'RelayPrefetchedStreamCache'
_CONTAINER_KEYS = ('video', 'event', 'nodes', 'node', 'mediaset')
_DELIVERY_OBJECTS = ('videoDeliveryResponseFragment', 'videoDeliveryLegacyFields')
_DELIVERY_TEXTS = ('playable_url', 'playable_url_quality_hd', 'dash_manifest')


def _is_facebook(url):
    try:
        parts = urllib.parse.urlsplit(url)
        host = parts.hostname
    except ValueError:
        return False
    if parts.scheme not in ('http', 'https') or not host:
        return False
    host = urllib.parse.unquote(host).lower()
    return host == _FACEBOOK_DOMAIN or host.endswith('.' + _FACEBOOK_DOMAIN)


class _RelayScripts(html.parser.HTMLParser):
    """Finds the content spans, as character offsets, of the "data-sjs" scripts."""

    def __init__(self, page):
        super().__init__(convert_charrefs=False)
        self._line_starts = [0]
        for index, character in enumerate(page):
            if character == '\n':
                self._line_starts.append(index + 1)
        self._content_start = None
        self.spans = []

    def _offset(self):
        line, column = self.getpos()
        return self._line_starts[line - 1] + column

    def handle_starttag(self, tag, attrs):
        if tag == 'script' and any(name == 'data-sjs' for name, _ in attrs):
            self._content_start = self._offset() + len(self.get_starttag_text())

    def handle_endtag(self, tag):
        if tag == 'script' and self._content_start is not None:
            self.spans.append((self._content_start, self._offset()))
            self._content_start = None


def _walk(document):
    stack = [document]
    while stack:
        value = stack.pop()
        yield value
        if isinstance(value, dict):
            stack.extend(value.values())
        elif isinstance(value, list):
            stack.extend(value)


def _matching_video(data, video_id):
    if not isinstance(data, dict) or any(key in data for key in _CONTAINER_KEYS):
        return False
    identities = [data[key] for key in ('id', 'videoId') if data.get(key) is not None]
    if not identities or any(str(identity) != video_id for identity in identities):
        return False
    if '__typename' in data and data['__typename'] != 'Video':
        return False
    return (any(isinstance(data.get(key), dict) and data[key] for key in _DELIVERY_OBJECTS)
            or any(isinstance(data.get(key), str) and data[key] for key in _DELIVERY_TEXTS))


def _normalize_relay(document, video_id):
    count = 0
    for value in _walk(document):
        if not (isinstance(value, list) and value and isinstance(value[0], str)
                and value[0].startswith(_RELAY_CACHE_PREFIX)):
            continue
        for record in _walk(value):
            bbox = record.get('__bbox') if isinstance(record, dict) else None
            result = bbox.get('result') if isinstance(bbox, dict) else None
            if isinstance(result, dict) and _matching_video(result.get('data'), video_id):
                result['data'] = {'video': result['data']}
                count += 1
    return count


def _normalized_script(content, video_id):
    """The script's new content and the records changed, or (None, 0)."""
    try:
        document = json.loads(content)
        if not isinstance(document, (dict, list)):
            return None, 0
        count = _normalize_relay(document, video_id)
        if not count:
            return None, 0
        text = json.dumps(document, ensure_ascii=True, separators=(',', ':'))
    except (ValueError, RecursionError):
        return None, 0
    return text.replace('<', '\\u003c'), count


def normalize_webpage(page, video_id):
    """Returns the page with the video's direct Relay records wrapped, and their count."""
    if not isinstance(page, str) or not str(video_id).isdigit():
        return page, 0
    video_id = str(video_id)
    parser = _RelayScripts(page)
    try:
        parser.feed(page)
        parser.close()
    except Exception:
        return page, 0
    pieces, position, total = [], 0, 0
    for start, end in parser.spans:
        content, count = _normalized_script(page[start:end], video_id)
        if content is None:
            continue
        pieces += [page[position:start], content]
        position, total = end, total + count
    if not total:
        return page, 0
    pieces.append(page[position:])
    return ''.join(pieces), total


class _SablonetFacebookIE(FacebookIE, plugin_name='sablonet_facebook'):
    def _download_webpage(self, url_or_request, video_id, note=None, errnote=None,
                          fatal=True, tries=1, timeout=NO_DEFAULT, *args, **kwargs):
        page = super()._download_webpage(url_or_request, video_id, note, errnote, fatal,
                                         tries, timeout, *args, **kwargs)
        # Positional arguments after the time-out: encoding, then the request data.
        data = args[1] if len(args) > 1 else kwargs.get('data')
        if (not isinstance(url_or_request, str) or not _is_facebook(url_or_request)
                or '/video/tahoe/async/' in urllib.parse.urlsplit(url_or_request).path
                or data is not None):
            return page
        page, count = normalize_webpage(page, video_id)
        if count:
            self.write_debug('Sablonet Facebook compatibility: normalized '
                             f'{count} matching video fragment(s)')
        return page
