"""Prints normalize_webpage's page and count for a page file and a video id, as JSON."""
import json
import sys

from yt_dlp_plugins.extractor.sablonet_facebook import normalize_webpage

with open(sys.argv[1], encoding='utf-8', newline='') as source:
    page = source.read()
normalized, count = normalize_webpage(page, sys.argv[2])
json.dump({'count': count, 'page': normalized}, sys.stdout)
