#!/usr/bin/python3
"""Decoded mail compared with Python's email package, message by message.

    compare_with_python.py PARLUNE_EXTRACT DATA_DIR

Every message file under DATA_DIR (one folder per source, see its
SOURCES.md) becomes a mailbox of its own, opened by a Unix separator line
(lines that begin with "From " quoted with ">", as in any mailbox);
one parlune-extract run decodes them all (-o unixfrom=1 -o decodemime=1).
Python's email package (policy.default) reads the same messages, and the
parts it finds are looked for in what the run wrote:
  - every part that is no shown text (attachments, inline images, the files
    of an alternative that is not shown, uuencoded files) must be saved
    beside the message file with the same bytes (sha256);
  - every shown text part (the plain alternative, else the HTML one; inline
    text; delivery-report fields; enclosed messages' texts) must have at
    least 90 % of its words in the message file.
Messages listed in DATA_DIR/EXCEPTIONS (path, then the reason) are where
Python itself is wrong; they are reported, and one that no longer differs
fails the test, so that the list stays true. Prints what was compared.
"""
import collections
import csv
import email
import email.policy
import hashlib
import html.parser
import os
import re
import subprocess
import sys
import tempfile

SEPARATOR = b'From differential@example.org Mon Jan  1 00:00:00 2001\n'
SHOWN_WORDS = 0.90

# Scripts written without blanks between words count a character a word.
_WORD = re.compile(r'[\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]'
                   r'|[^\W_\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]+')


def words(text):
    return [w.casefold() for w in _WORD.findall(text)]


class _HtmlWords(html.parser.HTMLParser):
    """The text of an HTML document, without scripts, styles and head."""
    HIDDEN = {'script', 'style', 'head', 'title'}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hidden = 0
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag in self.HIDDEN:
            self.hidden += 1
        self.text.append(' ')

    def handle_endtag(self, tag):
        if tag in self.HIDDEN and self.hidden:
            self.hidden -= 1
        self.text.append(' ')

    def handle_data(self, data):
        if not self.hidden:
            self.text.append(data)


def html_text(markup):
    parser = _HtmlWords()
    parser.feed(markup)
    parser.close()
    return ''.join(parser.text)


_UU_BEGIN = re.compile(r'^begin [0-7]{3,4} (.+)$')


def without_uuencoded(text, files):
    """Text with its whole uuencoded blocks taken out into files."""
    import binascii
    lines = text.split('\n')
    out, i = [], 0
    while i < len(lines):
        line = lines[i].rstrip('\r')
        if _UU_BEGIN.match(line):
            data, j = b'', i + 1
            try:
                while j < len(lines) and lines[j].rstrip('\r').strip() != 'end':
                    encoded = lines[j].rstrip('\r')
                    if encoded:
                        data += binascii.a2b_uu(encoded)
                    j += 1
                if j < len(lines):
                    files.append(data)
                    i = j + 1
                    continue
            except binascii.Error:
                pass
        out.append(lines[i])
        i += 1
    return '\n'.join(out)


def text_of(part):
    try:
        return part.get_content()
    except (LookupError, UnicodeError, AssertionError):
        payload = part.get_payload(decode=True) or b''
        return payload.decode('utf-8', 'replace')


def payload(part):
    """The decoded bytes of a leaf part, and whether they came as base64."""
    encoding = str(part.get('content-transfer-encoding', '')).strip().lower()
    return part.get_payload(decode=True) or b'', encoding == 'base64'


def is_text(part):
    ctype = part.get_content_type()
    return part.get_content_maintype() == 'text' or ctype in REPORT_TYPES


REPORT_TYPES = {'message/delivery-status', 'message/global-delivery-status',
                'message/disposition-notification', 'message/global-disposition-notification',
                'message/feedback-report'}


def is_attachment(part):
    return (part.get_content_disposition() or '') == 'attachment'


def chosen_alternative(part):
    children = part.get_payload()
    if not isinstance(children, list):
        return None
    for c in children:
        if c.get_content_type() == 'text/plain' and not is_attachment(c):
            return c
    for c in children:
        if c.get_content_type() == 'text/html':
            return c
    for c in children:
        if c.is_multipart():
            return c
    return children[0] if children else None


def report_text(part):
    payload = part.get_payload()
    if isinstance(payload, list):
        return '\n\n'.join(m.as_string() for m in payload)
    return text_of(part)


class Expected:
    def __init__(self):
        self.files = []   # bytes
        self.texts = []   # (what, text)


def expect_files_of(part, exp):
    """The files of an alternative that is not shown."""
    if part.get_content_type() == 'message/rfc822' and part.get_payload():
        expect_files_of(part.get_payload()[0], exp)
    elif part.is_multipart():
        for child in part.get_payload():
            expect_files_of(child, exp)
    elif is_attachment(part) or not is_text(part):
        exp.files.append(payload(part))


def expect(part, exp, depth=0):
    ctype = part.get_content_type()
    if ctype == 'message/rfc822' or (part.get_content_maintype() == 'message' and
                                     part.is_multipart()):
        for inner in part.get_payload():
            if inner.get('subject'):
                exp.texts.append(('enclosed subject', str(inner['subject'])))
            if inner.is_multipart() or inner.get_payload():
                expect(inner, exp, depth + 1)
        return
    if part.is_multipart():
        if ctype == 'multipart/alternative':
            chosen = chosen_alternative(part)
            if chosen is not None:
                expect(chosen, exp, depth + 1)
            for other in part.get_payload():
                if other is not chosen:
                    expect_files_of(other, exp)
            return
        for child in part.get_payload():
            expect(child, exp, depth + 1)
        return
    if part.get_content_maintype() == 'multipart':
        # No part boundary found: the content is text around no parts.
        exp.texts.append((ctype, str(part.get_payload())))
        return
    if is_attachment(part) or not is_text(part):
        exp.files.append(payload(part))
        return
    if ctype in REPORT_TYPES:
        exp.texts.append((ctype, report_text(part)))
        return
    text = text_of(part)
    if ctype == 'text/html':
        exp.texts.append((ctype, html_text(text)))
    else:
        uuencoded = []
        exp.texts.append((ctype, without_uuencoded(text, uuencoded)))
        exp.files += [(data, True) for data in uuencoded]


def saved_files(message_file):
    """The bytes of every part saved for a message file, from its list."""
    with open(message_file, 'rb') as f:
        content = f.read().decode('utf-8', 'replace')
    marker = content.rfind('\nSaved parts:')
    if marker < 0:
        return content, []
    first = content[marker + 1:].splitlines()[1].strip()
    folder = os.path.join(os.path.dirname(message_file), first.split('/', 1)[0])
    files = []
    if not os.path.isdir(folder):  # listed but not written: every part is missing
        return content[:marker], files
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), 'rb') as f:
            files.append(f.read())
    return content[:marker], files


def digests(data):
    """The part's bytes as sent, and as a Unix program writes text: the
    mailbox is read line by line, so a part that was not base64 (text,
    7bit, quoted-printable) gets Unix line ends."""
    unix = data.replace(b'\r\n', b'\n')
    return {hashlib.sha256(data).hexdigest(), hashlib.sha256(unix).hexdigest()}


def compare(exp, text, files):
    """The problems found."""
    problems = []
    have = collections.Counter(hashlib.sha256(b).hexdigest() for b in files)
    for data, base64 in exp.files:
        found = [d for d in (digests(data) if not base64 else {hashlib.sha256(data).hexdigest()})
                 if have[d] > 0]
        if found:
            have[found[0]] -= 1
        else:
            problems.append('part of %d bytes not saved with the same bytes' % len(data))
    ours = collections.Counter(words(text))
    for what, shown in exp.texts:
        theirs = collections.Counter(words(shown))
        total = sum(theirs.values())
        if total == 0:
            continue
        found = sum(min(n, ours[w]) for w, n in theirs.items())
        if found < SHOWN_WORDS * total:
            missing = [w for w in theirs if ours[w] == 0][:8]
            problems.append('%s: %d of %d words (missing e.g. %s)' %
                            (what, found, total, ' '.join(missing)))
    return problems


def read_exceptions(path):
    exceptions = {}
    if os.path.exists(path):
        for line in open(path, encoding='utf-8'):
            line = line.strip()
            if line and not line.startswith('#'):
                name, _, reason = line.partition(' ')
                exceptions[name] = reason.strip()
    return exceptions


def main():
    extract, data = sys.argv[1], os.path.abspath(sys.argv[2])
    messages = sorted(os.path.relpath(os.path.join(d, f), data)
                      for d, _, fs in os.walk(data) for f in fs
                      if f not in ('SOURCES.md', 'EXCEPTIONS'))
    exceptions = read_exceptions(os.path.join(data, 'EXCEPTIONS'))
    with tempfile.TemporaryDirectory() as tmp:
        boxes = []
        for i, name in enumerate(messages):
            box = os.path.join(tmp, 'in', '%04d.mbx' % i)
            os.makedirs(os.path.dirname(box), exist_ok=True)
            with open(os.path.join(data, name), 'rb') as f, open(box, 'wb') as out:
                # As a mailbox holds it: a line that begins with "From " is quoted.
                out.write(SEPARATOR + re.sub(rb'(?m)^From ', b'>From ', f.read()))
            boxes.append(box)
        manifest = os.path.join(tmp, 'manifest.csv')
        os.makedirs(os.path.join(tmp, 'out'))
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, 'config'))
        run = subprocess.run([extract, '-y', '--no-progress', '-o', 'unixfrom=1', '-o',
                              'decodemime=1', '-o', 'readonly=0', '--manifest', manifest,
                              '-d', os.path.join(tmp, 'out')] + boxes,
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if run.returncode != 0:
            print('parlune-extract failed (%d): %s' % (run.returncode, run.stderr.decode()))
            return 1
        written = collections.defaultdict(list)
        with open(manifest, newline='', encoding='utf-8') as f:
            for row in csv.DictReader(f):
                written[row['mailbox']].append(row['file'])

        failed, stale, excused = [], [], []
        parts = nbytes = texts = 0
        for name, box in zip(messages, boxes):
            with open(os.path.join(data, name), 'rb') as f:
                parsed = email.message_from_bytes(f.read(), policy=email.policy.default)
            exp = Expected()
            expect(parsed, exp)
            files = written.get(box, [])
            if len(files) != 1:
                problems = ['%d message files written, not one' % len(files)]
            else:
                text, saved = saved_files(files[0])
                problems = compare(exp, text, saved)
            parts += len(exp.files)
            nbytes += sum(len(b) for b, _ in exp.files)
            texts += len(exp.texts)
            if name in exceptions:
                (excused if problems else stale).append(name)
            elif problems:
                failed.append((name, problems))

    print('compared %d messages with Python\'s email package: %d saved parts (%d bytes), '
          '%d shown texts' % (len(messages), parts, nbytes, texts))
    for name in excused:
        print('  exception %s: %s' % (name, exceptions[name]))
    for name in stale:
        print('STALE exception (no longer differs): %s' % name)
    for name, problems in failed:
        print('DIFFERS %s: %s' % (name, '; '.join(problems)))
    print('%d differ, %d excepted, %d stale exceptions' % (len(failed), len(excused), len(stale)))
    return 1 if failed or stale else 0


if __name__ == '__main__':
    sys.exit(main())
