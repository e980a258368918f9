#!/usr/bin/env python3
"""A stand-in of the e-declarations gateway ("bramka e-Deklaracje") on 127.0.0.1.

    standin.py PORT [options]        (PORT 0: the system picks a free port)

The first line of standard output is the port it listens on; everything else it says goes to
standard error. SIGTERM or SIGINT ends it cleanly. See README.md beside this file.

Python 3 standard library only, plus the `xmllint` command for schema validation.
"""

import argparse
import base64
import datetime
import decimal
import hashlib
import http.server
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMAS = os.path.join(HERE, "schemas")

# ----------------------------------------------------------------------------------------------
# Choices where the published protocol material is silent or unsure. Kept together here so that
# each is easy to change; README.md lists them as well.
# ----------------------------------------------------------------------------------------------

# WSDL served for GET ...?wsdl: the published original (relative include of GateService.xsd).
WSDL_FILE = os.path.join(SCHEMAS, "j-deklaracje", "dokumenty.wsdl")
GATE_XSD_FILE = os.path.join(SCHEMAS, "j-deklaracje", "GateService.xsd")
AUTH_XSD_FILE = os.path.join(SCHEMAS, "mf-2.4-transcribed", "DaneAutoryzujace.xsd")

SOAP11_NS = "http://schemas.xmlsoap.org/soap/envelope/"
SOAP12_NS = "http://www.w3.org/2003/05/soap-envelope"
GATE_NS = "https://bramka.e-deklaracje.mf.gov.pl/xsd"
AUTH_NS = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/"
DSIG_NS = "http://www.w3.org/2000/09/xmldsig#"
XADES_NS = "http://uri.etsi.org/01903/v1.3.2#"

# Accepted SOAP actions. SOAP 1.1 carries them in the SOAPAction header, SOAP 1.2 in the
# action parameter of Content-Type (inferred from the SOAP standards: the WSDL gives the same
# soapAction for both bindings). A SOAP 1.2 request without the parameter may carry a SOAPAction
# header instead. The action must name the body's operation; a request without any action is a
# fault unless --lenient-action is given (the real gateway's tolerance is unknown).
ACTIONS = {"urn:sendUnsignDocument": "sendUnsignDocument", "urn:requestUPO": "requestUPO"}
# Operations of the WSDL the stand-in does not carry out (qualified signatures): a Server fault.
UNSUPPORTED_OPERATIONS = ("sendDocument", "sendDocumentWithAttachment")

# Faults are answered with HTTP 500 in both SOAP versions (what an Axis2 deployment does; SOAP
# 1.2 would allow 400 for Sender faults). Fault strings are technical and English, as a SOAP
# stack's are; statusOpis texts are the gateway's own and Polish.
FAULT_HTTP_STATUS = 500

# A request whose operation is known but whose content breaks the message schema (no document,
# base64 that does not decode, a language outside pl/en/de, no refId) is answered in-band with
# status 100 and no refId; what cannot be read as SOAP at all gets a SOAP fault.

# Status texts. Polish: the short titles of the status list as public clients of the gateway
# quote them; 412, 414 and 422 are worded after the list's meaning (their exact official
# wording was not found). English: own translations (the published material has English
# examples for 301 and 419 only). German is not known: "de" answers in Polish.
STATUS_TEXT = {
    "pl": {
        100: "Niepoprawny komunikat SOAP",
        101: "Proszę o ponowne przesłanie dokumentu",
        102: "Proszę o ponowne przesłanie żądania UPO",
        200: "Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO",
        300: "Brak dokumentu",
        301: "Dokument w trakcie przetwarzania, sprawdź wynik następnej weryfikacji dokumentu",
        302: "Dokument wstępnie przetworzony, sprawdź wynik następnej weryfikacji dokumentu",
        303: "Dokument w trakcie weryfikacji podpisu, sprawdź wynik następnej weryfikacji "
        "dokumentu",
        306: "Dokument w trakcie weryfikacji podpisu, sprawdź wynik następnej weryfikacji "
        "dokumentu",
        400: "Przetwarzanie dokumentu zakończone błędem",
        401: "Weryfikacja negatywna - dokument niezgodny ze schematem xsd",
        408: "Dokument zawiera błędy uniemożliwiające jego przetworzenie",
        409: "Dokument zawiera niewłaściwą ilość i/lub rodzaj elementów",
        412: "Weryfikacja negatywna - niezgodność danych autoryzujących z danymi w dokumencie "
        "(np. niezgodność NIP, numeru PESEL, daty urodzenia, nazwiska, pierwszego imienia)",
        414: "Weryfikacja negatywna - błąd w danych autoryzujących (np. błąd w nazwisku, "
        "pierwszym imieniu, dacie urodzenia, NIP, numerze PESEL, kwocie przychodu)",
        418: "Dla złożonej deklaracji wymagane jest użycie podpisu kwalifikowanego",
        420: "Użycie podpisu DaneAutoryzujaceVAP jest dozwolone jedynie dla dokumentu VAP-1",
        422: "Dane autoryzujące mogą być użyte wyłącznie przez podatnika będącego osobą "
        "fizyczną",
    },
    "en": {
        100: "Incorrect SOAP message",
        101: "Please send the document again",
        102: "Please send the UPO request again",
        200: "Document processed correctly, fetch the UPO",
        300: "No document",
        301: "Document in progress, check the result of the next verification of the document",
        302: "Document pre-processed, check the result of the next verification of the document",
        303: "Signature being verified, check the result of the next verification of the "
        "document",
        306: "Signature being verified, check the result of the next verification of the "
        "document",
        400: "Processing of the document ended with an error",
        401: "Negative verification - the document does not match the xsd schema",
        408: "The document contains errors that prevent its processing",
        409: "The document contains a wrong number and/or kind of elements",
        412: "Negative verification - the authorisation data do not match the data in the "
        "document (e.g. NIP, PESEL, date of birth, surname, first name)",
        414: "Negative verification - error in the authorisation data (e.g. surname, first "
        "name, date of birth, NIP, PESEL, amount of income)",
        418: "This declaration requires a qualified electronic signature",
        420: "DaneAutoryzujaceVAP may be used only for a VAP-1 document",
        422: "Authorisation data may be used only by a taxpayer who is a natural person",
    },
}
# Added to the 200 text when the document is a duplicate of one already accepted; the answer
# then carries the original's UPO (whose NumerReferencyjny is the original's refId).
DUPLICATE_TEXT = {
    "pl": " (przesłany dokument jest duplikatem - UPO dotyczy dokumentu oryginalnego)",
    "en": " (the document sent is a duplicate - the UPO refers to the original document)",
}

# Forms that may be filed with authorisation data (KodFormularza text); any other form is 418.
# After the historical list of forms for individuals and natural-person payers; the current
# official list (the 2017 regulation's paragraph 11, amended often) was not readable. The
# spouse variants PIT-28S/PIT-36S/PIT-36LS are not on it: their eligibility is unconfirmed.
ELIGIBLE_FORMS = (
    "PIT-16", "PIT-16A", "PIT-19A", "PIT-28", "PIT-36", "PIT-36L", "PIT-37", "PIT-38",
    "PIT-39", "PIT-4R", "PIT-8AR", "PIT-8C", "PIT-11", "PIT-40", "IFT-1", "IFT-1R",
    "IFT-3", "IFT-3R", "VAT-7", "VAT-7K", "VAT-7D", "PCC-3", "AKC-P",
)

# Order of the checks made on a received document (the first that fails gives the status):
#   duplicate of an accepted document (same bytes)      -> 200 with the original's UPO
#   not UTF-8 (bytes or declared encoding)              -> 401
#   not well-formed                                     -> 401 with the parser message
#   DaneAutoryzujace missing, repeated or not the root's last child -> 409
#   DaneAutoryzujace against its schema                 -> 401 with the validator's message
#   the rest against the form's schema (--schema)      -> 401 with the validator's message
#   KodUrzedu missing / not four digits                 -> 401 (the UPO cannot be made)
#   form not in the eligible list                       -> 418
#   Podmiot1 not a natural person (OsobaNiefizyczna)    -> 422
#   identity in DaneAutoryzujace != Podmiot1's          -> 412
#   not a taxpayer of the registry (--taxpayers)        -> 414
#   signatureType MPO                                    -> 420
# Names are compared case-insensitively with whitespace collapsed; identifiers, dates and the
# amount (as a decimal) exactly; a first name, surname or birth date missing from Podmiot1 is
# not compared with the document (only with the registry). The gateway's own comparison rules
# are not published.
# A not well-formed document gets 401 (not 408): a schema validator reports it that way.

# The UPO: an enveloping ds:Signature around ds:Object Id="o-id-1" holding Potwierdzenie
# (wersjaSchemy 6-0, no namespace), as in the published example. The signature is a
# placeholder of the right shape; it does not verify (there is no authority key here).
# SkrotDokumentu: base64 of SHA-1 over the document bytes as received, a space, and in square
# brackets the uppercase hex MD5 of the document canonicalised (C14N 2.0, no comments) -
# inferred from the lengths of the example's values; the real inputs are unknown.
# SkrotZlozonejStruktury: uppercase hex MD5 over the bytes as received.
# NazwaStrukturyLogicznej: "<namespace>schemat.xsd dla <KodFormularza> wariant <n> schemat
# <wersjaSchemy>" after the shape of the example; KodFormularza the element's text (PIT-37).
# DataWplyniecia: time of receipt, Europe/Warsaw, milliseconds and offset; StempelCzasu the
# base64 of that text (as in the example).
UPO_VERSION = "6-0"
RECEIVER = "Ministerstwo Finansów"
TIMEZONE = "Europe/Warsaw"

MAX_REQUEST_BYTES = 64 * 1024 * 1024

# ----------------------------------------------------------------------------------------------


def log(*parts):
    print("standin:", *parts, file=sys.stderr, flush=True)


def local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def ns_of(tag):
    return tag[1:].split("}", 1)[0] if isinstance(tag, str) and tag.startswith("{") else ""


def child(el, name):
    if el is None:
        return None
    for c in el:
        if local(c.tag) == name:
            return c
    return None


def text_of(el):
    return (el.text or "").strip() if el is not None else ""


def now_received():
    try:
        from zoneinfo import ZoneInfo

        now = datetime.datetime.now(ZoneInfo(TIMEZONE))
    except Exception:  # no time zone data: local time with its offset
        now = datetime.datetime.now().astimezone()
    return now.isoformat(timespec="milliseconds")


def collapse(s):
    return " ".join((s or "").split()).casefold()


def to_decimal(s):
    try:
        return decimal.Decimal((s or "").strip())
    except decimal.InvalidOperation:
        return None


class Taxpayer:
    def __init__(self, line):
        parts = [p.strip() for p in line.split(";")]
        if len(parts) != 5 or to_decimal(parts[4]) is None:
            raise ValueError("a taxpayer is IDENTIFIER;ImiePierwsze;Nazwisko;RRRR-MM-DD;Kwota: "
                             + line)
        self.ident, self.first, self.last, self.born, amount = parts
        self.amount = to_decimal(amount)

    def matches(self, auth):
        return (self.ident == auth["ident"] and collapse(self.first) == collapse(auth["first"])
                and collapse(self.last) == collapse(auth["last"]) and self.born == auth["born"]
                and to_decimal(auth["amount"]) == self.amount)


# ---------------------------------------------------------------------------- schema validation


def xmllint(schema, data, catalog):
    """Validates bytes against a schema; returns None or the validator's message."""
    env = dict(os.environ)
    if catalog:
        env["XML_CATALOG_FILES"] = catalog
    with tempfile.NamedTemporaryFile(suffix=".xml", delete=False) as f:
        f.write(data)
        path = f.name
    try:
        r = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", schema, path],
                           capture_output=True, env=env, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        return "walidator niedostępny: %s" % e
    finally:
        os.unlink(path)
    if r.returncode == 0:
        return None
    lines = []
    for line in r.stderr.decode("utf-8", "replace").splitlines():
        if line.endswith("fails to validate") or not line.startswith(path + ":"):
            continue  # the summary, and the source line and caret of a parser error
        m = re.match(r"(\d+): (?:.*? error : )?(.*)", line[len(path) + 1:])
        lines.append("linia %s: %s" % m.groups() if m else line[len(path) + 1:].strip())
    return "; ".join(lines)[:2000] or "xmllint: kod %d" % r.returncode


def schema_namespace(path):
    for _, el in ET.iterparse(path, events=("start",)):
        return el.get("targetNamespace", "")
    return ""


class Schemas:
    """The form schemas given on the command line, found by target namespace."""

    def __init__(self, paths, catalog):
        self.catalog = catalog
        self.by_ns = {}
        for p in paths:
            files = ([os.path.join(p, n) for n in sorted(os.listdir(p)) if n.endswith(".xsd")]
                     if os.path.isdir(p) else [p])
            for f in files:
                self.by_ns.setdefault(schema_namespace(f), os.path.abspath(f))

    def validate(self, namespace, data):
        if not self.by_ns:
            return None
        schema = self.by_ns.get(namespace)
        if not schema:
            return "brak schematu dla przestrzeni nazw '%s'" % namespace
        return xmllint(schema, data, self.catalog)


# ---------------------------------------------------------------------------- processing


class Outcome:
    def __init__(self, status, detail="", upo=None, duplicate_of=None):
        self.status, self.detail, self.upo, self.duplicate_of = status, detail, upo, duplicate_of


def strip_auth(text):
    """The document text without its last DaneAutoryzujace element, otherwise unchanged."""
    starts = list(re.finditer(r"<([\w.-]+:)?DaneAutoryzujace[\s>/]", text))
    if not starts:
        return text
    m = starts[-1]
    prefix = m.group(1) or ""
    end = re.compile(r"</%sDaneAutoryzujace\s*>" % re.escape(prefix)).search(text, m.end())
    if not end:
        return text
    return text[: m.start()] + text[end.end():]


def person(subject):
    """The identity of a Podmiot element: (kind, fields) with kind 'F', 'N' or None."""
    if subject is None:
        return None, {}
    osoba = child(subject, "OsobaFizyczna")
    if osoba is not None:
        return "F", {
            "NIP": text_of(child(osoba, "NIP")),
            "PESEL": text_of(child(osoba, "PESEL")),
            "first": text_of(child(osoba, "ImiePierwsze")),
            "last": text_of(child(osoba, "Nazwisko")),
            "born": text_of(child(osoba, "DataUrodzenia")),
        }
    osoba = child(subject, "OsobaNiefizyczna")
    if osoba is not None:
        return "N", {"NIP": text_of(child(osoba, "NIP"))}
    return None, {}


class Gateway:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.docs = {}  # refId -> record (dict)
        self.schemas = Schemas(args.schema or [], args.catalog)
        self.taxpayers = [Taxpayer(t) for t in (args.taxpayer or [])]
        for path in args.taxpayers or []:
            with open(path, encoding="utf-8-sig") as f:
                for line in f:
                    if line.strip() and not line.lstrip().startswith("#"):
                        self.taxpayers.append(Taxpayer(line.strip()))
        self.registry = bool(args.taxpayers or args.taxpayer)
        self.forms = set(args.forms.split(",")) if args.forms else set(ELIGIBLE_FORMS)
        self.config = {
            "polls": args.polls,
            "waiting": [int(c) for c in args.waiting.split(",") if c.strip()],
            "fault": args.fault,
            "fault_on": args.fault_on,
            "fault_count": args.fault_count,
            "delay": args.delay,
        }
        self.faults_done = 0
        self.state_dir = args.state_dir
        if self.state_dir:
            os.makedirs(self.state_dir, exist_ok=True)
            for name in sorted(os.listdir(self.state_dir)):
                if name.endswith(".json"):
                    with open(os.path.join(self.state_dir, name), encoding="utf-8") as f:
                        rec = json.load(f)
                    self.docs[rec["refId"]] = rec

    # -- state

    def save(self, rec):
        if not self.state_dir:
            return
        path = os.path.join(self.state_dir, rec["refId"])
        with open(path + ".xml", "wb") as f:
            f.write(base64.b64decode(rec["document_b64"]))
        with open(path + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(rec, f, ensure_ascii=False, indent=1)
        os.replace(path + ".json.tmp", path + ".json")

    def snapshot(self):
        with self.lock:
            return json.loads(json.dumps(self.docs))

    def take_fault(self, operation):
        """The fault to play for this request, or None."""
        with self.lock:
            c = self.config
            if c["fault"] == "none" or c["fault_on"] not in ("any", operation):
                return None
            # 101 belongs to the send, 102 to the poll
            if (c["fault"], operation) in (("resend", "requestUPO"),
                                           ("repeat", "sendUnsignDocument")):
                return None
            if c["fault_count"] and self.faults_done >= c["fault_count"]:
                return None
            self.faults_done += 1
            return c["fault"]

    # -- operations

    def send(self, data, signature_type):
        """Receives a decoded document; returns (refId, status)."""
        if not data:
            return None, 300
        ref = uuid.uuid4().hex
        outcome = self.process(data, signature_type)
        received = now_received()
        if outcome.status == 200 and outcome.upo is None:
            outcome.upo = self.make_upo(ref, data, received)
        rec = {
            "refId": ref,
            "received": received,
            "sha256": hashlib.sha256(data).hexdigest(),
            "bom": data.startswith(b"\xef\xbb\xbf"),
            "document_b64": base64.b64encode(data).decode("ascii"),
            "polls": 0,
            "final_status": outcome.status,
            "detail": outcome.detail,
            "duplicate_of": outcome.duplicate_of,
            "upo": outcome.upo,
        }
        with self.lock:
            self.docs[ref] = rec
            self.save(rec)
        log("received %s: final status %d" % (ref, outcome.status))  # no content: no amounts
        return ref, 301

    def poll(self, ref):
        """Returns (status, upo or None, detail, duplicate)."""
        with self.lock:
            rec = self.docs.get(ref)
            if rec is None:
                return 300, None, "", False
            waiting, polls = self.config["waiting"] or [301], self.config["polls"]
            n = rec["polls"]
            rec["polls"] = n + 1
            self.save(rec)
            if n < polls:
                return waiting[min(n, len(waiting) - 1)], None, "", False
            return (rec["final_status"], rec["upo"], rec["detail"],
                    rec["duplicate_of"] is not None)

    def process(self, data, signature_type):
        digest = hashlib.sha256(data).hexdigest()
        with self.lock:
            for rec in self.docs.values():
                if rec["sha256"] == digest and rec["final_status"] == 200 and not rec[
                        "duplicate_of"]:
                    return Outcome(200, upo=rec["upo"], duplicate_of=rec["refId"])
        declared = re.match(rb'<\?xml[^>]*encoding=["\']([^"\']+)',
                            data.lstrip(b"\xef\xbb\xbf"))
        try:
            data.decode("utf-8")
            if declared and declared.group(1).decode("ascii", "replace").upper() != "UTF-8":
                raise UnicodeError
        except UnicodeError:
            return Outcome(401, "dokument musi być zapisany w kodowaniu UTF-8")
        try:
            root = ET.fromstring(data)
        except ET.ParseError as e:
            return Outcome(401, "dokument nie jest poprawnym XML: %s" % e)
        auths = [el for el in root.iter() if local(el.tag) == "DaneAutoryzujace"]
        if len(auths) != 1 or len(root) == 0 or root[-1] is not auths[0] or ns_of(
                auths[0].tag) != AUTH_NS:
            return Outcome(409, "DaneAutoryzujace musi wystąpić raz, jako ostatni element "
                           "elementu głównego")
        auth_el = auths[0]
        auth_xml = b'<?xml version="1.0" encoding="UTF-8"?>' + ET.tostring(auth_el, "utf-8")
        auth_xml = re.sub(rb"^<\?xml[^>]*\?>\s*<\?xml[^>]*\?>", b'<?xml version="1.0" '
                          b'encoding="UTF-8"?>', auth_xml)
        msg = xmllint(AUTH_XSD_FILE, auth_xml, None)
        if msg:
            return Outcome(401, msg)
        text = data.decode("utf-8", "replace")
        msg = self.schemas.validate(ns_of(root.tag), strip_auth(text).encode("utf-8"))
        if msg:
            return Outcome(401, msg)
        naglowek = child(root, "Naglowek")
        kod_urzedu = text_of(child(naglowek, "KodUrzedu"))
        if not re.fullmatch(r"\d{4}", kod_urzedu):
            return Outcome(401, "element KodUrzedu: brak czterocyfrowego kodu urzędu")
        form = text_of(child(naglowek, "KodFormularza"))
        if form not in self.forms:
            return Outcome(418, form)
        kind, who = person(child(root, "Podmiot1"))
        if kind != "F":
            return Outcome(422)
        auth = {
            "NIP": text_of(child(auth_el, "NIP")),
            "PESEL": text_of(child(auth_el, "PESEL")),
            "first": text_of(child(auth_el, "ImiePierwsze")),
            "last": text_of(child(auth_el, "Nazwisko")),
            "born": text_of(child(auth_el, "DataUrodzenia")),
            "amount": text_of(child(auth_el, "Kwota")),
        }
        id_kind = "PESEL" if auth["PESEL"] else "NIP"
        auth["ident"] = auth[id_kind]
        # A field the document does not carry (a payer's form may lack the birth date) is left
        # to the registry check.
        if auth["ident"] != who[id_kind] or any(
                who[k] and collapse(auth[k]) != collapse(who[k])
                for k in ("first", "last", "born")):
            return Outcome(412)
        if self.registry and not any(t.matches(auth) for t in self.taxpayers):
            return Outcome(414)
        if signature_type == "MPO":
            return Outcome(420)
        return Outcome(200)

    def make_upo(self, ref, data, received):
        root = ET.fromstring(data)
        naglowek = child(root, "Naglowek")
        kod = child(naglowek, "KodFormularza")
        form = text_of(kod)
        wariant = text_of(child(naglowek, "WariantFormularza"))
        version = kod.get("wersjaSchemy", "") if kod is not None else ""
        try:
            c14n = ET.canonicalize(data.decode("utf-8"), with_comments=False).encode("utf-8")
        except Exception:
            c14n = data
        skrot = "%s [%s]" % (base64.b64encode(hashlib.sha1(data).digest()).decode("ascii"),
                             hashlib.md5(c14n).hexdigest().upper())
        ids = []
        for n, subject in ((1, child(root, "Podmiot1")), (2, child(root, "Podmiot2"))):
            _, who = person(subject)
            if who.get("PESEL"):
                ids.append("<PESEL%d>%s</PESEL%d>" % (n, escape(who["PESEL"]), n))
            elif who.get("NIP"):
                ids.append("<NIP%d>%s</NIP%d>" % (n, escape(who["NIP"]), n))
        structure = "%sschemat.xsd dla %s wariant %s schemat %s" % (
            ns_of(root.tag), form, wariant, version)
        potwierdzenie = (
            '<Potwierdzenie wersjaSchemy="%s">'
            "<NazwaPodmiotuPrzyjmujacego>%s</NazwaPodmiotuPrzyjmujacego>"
            "<NumerReferencyjny>%s</NumerReferencyjny>"
            "<SkrotDokumentu>%s</SkrotDokumentu>"
            "<SkrotZlozonejStruktury>%s</SkrotZlozonejStruktury>"
            "<NazwaStrukturyLogicznej>%s</NazwaStrukturyLogicznej>"
            "<DataWplyniecia>%s</DataWplyniecia>"
            "<StempelCzasu>%s</StempelCzasu>"
            "%s"
            "<KodUrzedu>%s</KodUrzedu>"
            "<KodFormularza>%s</KodFormularza>"
            "<Przyjeto>true</Przyjeto>"
            "</Potwierdzenie>"
        ) % (UPO_VERSION, RECEIVER, ref, skrot, hashlib.md5(data).hexdigest().upper(),
             escape(structure[:240]), received,
             base64.b64encode(received.encode("ascii")).decode("ascii"), "".join(ids),
             escape(text_of(child(naglowek, "KodUrzedu"))), escape(form))
        obj = '<ds:Object Id="o-id-1">%s</ds:Object>' % potwierdzenie
        digest = base64.b64encode(hashlib.sha256(obj.encode("utf-8")).digest()).decode("ascii")
        placeholder = base64.b64encode(hashlib.sha512(ref.encode("ascii")).digest() * 4).decode(
            "ascii")
        sig_id = "id-" + hashlib.md5(ref.encode("ascii")).hexdigest()
        return (
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<ds:Signature xmlns:ds="%s" Id="%s">'
            "<ds:SignedInfo>"
            '<ds:CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315'
            '#WithComments"/>'
            '<ds:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>'
            '<ds:Reference URI="#o-id-1">'
            '<ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>'
            "<ds:DigestValue>%s</ds:DigestValue>"
            "</ds:Reference>"
            "</ds:SignedInfo>"
            "<ds:SignatureValue>%s</ds:SignatureValue>"
            '<ds:Object><xades:QualifyingProperties xmlns:xades="%s" Target="#%s">'
            '<xades:SignedProperties Id="%s-signedprops"><xades:SignedSignatureProperties>'
            "<xades:SigningTime>%s</xades:SigningTime>"
            "</xades:SignedSignatureProperties></xades:SignedProperties>"
            "</xades:QualifyingProperties></ds:Object>"
            "%s"
            "</ds:Signature>"
        ) % (DSIG_NS, sig_id, digest, placeholder, XADES_NS, sig_id, sig_id, received, obj)


# ---------------------------------------------------------------------------- SOAP


class SoapError(Exception):
    def __init__(self, text, client=True):
        super().__init__(text)
        self.client = client


def envelope(version, body):
    prefix = "soapenv"
    ns = SOAP12_NS if version == 12 else SOAP11_NS
    return ('<?xml version="1.0" encoding="UTF-8"?><%s:Envelope xmlns:%s="%s"><%s:Body>%s'
            "</%s:Body></%s:Envelope>" % (prefix, prefix, ns, prefix, body, prefix, prefix))


def fault_body(version, text, client):
    if version == 12:
        return ("<soapenv:Fault><soapenv:Code><soapenv:Value>soapenv:%s</soapenv:Value>"
                '</soapenv:Code><soapenv:Reason><soapenv:Text xml:lang="en">%s</soapenv:Text>'
                "</soapenv:Reason></soapenv:Fault>" % ("Sender" if client else "Receiver",
                                                       escape(text)))
    return ("<soapenv:Fault><faultcode>soapenv:%s</faultcode><faultstring>%s</faultstring>"
            "</soapenv:Fault>" % ("Client" if client else "Server", escape(text)))


def cdata(s):
    return "<![CDATA[" + s.replace("]]>", "]]]]><![CDATA[>") + "]]>"


def content_type_parts(value):
    parts = [p.strip() for p in (value or "").split(";")]
    params = {}
    for p in parts[1:]:
        if "=" in p:
            k, v = p.split("=", 1)
            params[k.strip().lower()] = v.strip().strip('"')
    return parts[0].lower(), params


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "GatewayStandIn/1.0"
    gateway = None  # set by main()
    _fault_now = False  # this request was chosen for an in-band fault (101/102)

    def log_message(self, fmt, *args):  # the request line only: no bodies, no amounts
        log("%s %s" % (self.address_string(), fmt % args))

    # -- plumbing

    def answer(self, code, body, ctype="text/xml; charset=UTF-8"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            chunks, total = [], 0
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    return b"".join(chunks)
                total += size
                if total > MAX_REQUEST_BYTES:
                    raise SoapError("request too large")
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_REQUEST_BYTES:
            raise SoapError("request too large")
        return self.rfile.read(length) if length > 0 else b""

    def base_url(self):
        host = self.headers.get("Host") or "127.0.0.1:%d" % self.server.server_address[1]
        return "http://%s/uslugi/dokumenty" % host

    # -- GET: WSDL, XSD and the stand-in's own state

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path in ("/_standin/state", "/_standin/documents"):
            return self.answer(200, json.dumps(self.gateway.snapshot(), ensure_ascii=False),
                               "application/json; charset=UTF-8")
        if path.rstrip("/").endswith("/uslugi/dokumenty") and query.lower() == "wsdl":
            with open(WSDL_FILE, encoding="utf-8") as f:
                wsdl = f.read()
            wsdl = re.sub(r'(address location=")[^"]*(")', r"\g<1>%s\g<2>" % self.base_url(),
                          wsdl)
            return self.answer(200, wsdl)
        if path.endswith("GateService.xsd") or query == "xsd=GateService.xsd":
            with open(GATE_XSD_FILE, "rb") as f:
                return self.answer(200, f.read())
        self.answer(404, "Not found\n", "text/plain; charset=UTF-8")

    # -- POST: SOAP and the stand-in's configuration

    def do_POST(self):
        try:
            self.handle_post()
        except Exception as e:  # never leave a request without an answer
            log("internal error: %r" % e)
            try:
                self.close_connection = True
                self.answer(500, envelope(11, fault_body(11, "internal error of the stand-in",
                                                         False)))
            except OSError:
                pass

    def handle_post(self):
        path = self.path.partition("?")[0]
        try:
            body = self.read_body()
        except (SoapError, ValueError) as e:
            self.close_connection = True
            return self.answer(413 if isinstance(e, SoapError) else 400, "%s\n" % e,
                               "text/plain; charset=UTF-8")
        if path == "/_standin/config":
            return self.configure(body)
        if path.rstrip("/") != "/uslugi/dokumenty":
            return self.answer(404, "Not found\n", "text/plain; charset=UTF-8")
        version = 12 if content_type_parts(self.headers.get("Content-Type"))[0] == (
            "application/soap+xml") else 11
        try:
            version, operation, element = self.parse_soap(body)
        except SoapError as e:
            return self.answer(FAULT_HTTP_STATUS, envelope(version, fault_body(version, str(e),
                                                                                e.client)),
                               self.soap_content_type(version))
        fault = self.gateway.take_fault(operation)
        self._fault_now = fault in ("resend", "repeat")
        if fault and self.play_fault(fault, version):
            return
        if operation == "sendUnsignDocument":
            result = self.send_unsign_document(element)
        else:
            result = self.request_upo(element)
        self.answer(200, envelope(version, result), self.soap_content_type(version))

    @staticmethod
    def soap_content_type(version):
        return ("application/soap+xml; charset=UTF-8" if version == 12 else
                "text/xml; charset=UTF-8")

    def parse_soap(self, body):
        ctype, params = content_type_parts(self.headers.get("Content-Type"))
        if ctype == "application/soap+xml":
            version = 12
            action = params.get("action")
            if action is None:
                action = self.headers.get("SOAPAction")
        elif ctype == "text/xml":
            version = 11
            action = self.headers.get("SOAPAction")
        else:
            raise SoapError("unsupported Content-Type '%s' (expected text/xml for SOAP 1.1 or "
                            "application/soap+xml for SOAP 1.2)" % ctype)
        action = (action or "").strip().strip('"')
        try:
            root = ET.fromstring(body)
        except ET.ParseError as e:
            raise SoapError("the request is not well-formed XML: %s" % e)
        expected = SOAP12_NS if version == 12 else SOAP11_NS
        if local(root.tag) != "Envelope" or ns_of(root.tag) not in (SOAP11_NS, SOAP12_NS):
            raise SoapError("the request is not a SOAP envelope")
        if ns_of(root.tag) != expected:
            raise SoapError("Transport level information does not match with SOAP Message "
                            "namespace URI")
        soap_body = [c for c in root if local(c.tag) == "Body" and ns_of(c.tag) == expected]
        if len(soap_body) != 1 or len(soap_body[0]) != 1:
            raise SoapError("the SOAP Body must hold exactly one element")
        element = soap_body[0][0]
        name = local(element.tag)
        if name in UNSUPPORTED_OPERATIONS and ns_of(element.tag) == GATE_NS:
            raise SoapError("operation %s is not available on this stand-in" % name, False)
        if ns_of(element.tag) != GATE_NS or name not in ACTIONS.values():
            raise SoapError("unknown operation {%s}%s" % (ns_of(element.tag), name))
        if action:
            if ACTIONS.get(action) != name:
                raise SoapError("the SOAP action '%s' does not match the body element %s"
                                % (action, name))
        elif not self.gateway.args.lenient_action:
            raise SoapError("no SOAP action given (SOAPAction header for SOAP 1.1, action "
                            "parameter of Content-Type for SOAP 1.2)")
        return version, name, element

    def play_fault(self, fault, version):
        """Plays a configured fault; True when the request needs nothing more."""
        if fault == "slow":
            time.sleep(self.gateway.config["delay"])
            return False
        if fault == "close":
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return True
        if fault == "garbage":
            self.answer(200, b"\x00\xff<<garbage, not a SOAP answer>>\xfe")
            return True
        if fault == "http500":
            self.answer(500, "<html><body>Internal Server Error</body></html>",
                        "text/html; charset=UTF-8")
            return True
        if fault == "soapfault":
            self.answer(FAULT_HTTP_STATUS, envelope(version, fault_body(
                version, "the service is temporarily unavailable", False)),
                self.soap_content_type(version))
            return True
        return False  # resend / repeat: played in-band by the operations

    @staticmethod
    def field(element, name):
        found = [c for c in element if local(c.tag) == name]
        if len(found) > 1 or any(ns_of(c.tag) != GATE_NS for c in found):
            return False
        return text_of(found[0]) if found else None

    @staticmethod
    def status_answer(op, status, lang, detail="", ref=None, upo=None, duplicate=False):
        texts = STATUS_TEXT.get(lang) or STATUS_TEXT["pl"]
        opis = texts.get(status) or STATUS_TEXT["pl"].get(status, "")
        if duplicate:
            opis += DUPLICATE_TEXT.get(lang, DUPLICATE_TEXT["pl"])
        if detail:
            opis += " [%s]" % detail
        parts = ['<ns:%sResponse xmlns:ns="%s">' % (op, GATE_NS)]
        if ref:
            parts.append("<ns:refId>%s</ns:refId>" % ref)
        if upo is not None:
            parts.append("<ns:upo>%s</ns:upo>" % upo)
        parts.append("<ns:status>%d</ns:status><ns:statusOpis>%s</ns:statusOpis>"
                     % (status, escape(opis)))
        parts.append("</ns:%sResponse>" % op)
        return "".join(parts)

    def language(self, element):
        lang = self.field(element, "language")
        if lang is False or lang not in (None, "pl", "en", "de"):
            return None
        return lang or "pl"

    def send_unsign_document(self, element):
        op = "sendUnsignDocument"
        lang = self.language(element)
        doc = self.field(element, "document")
        sig = self.field(element, "signatureType")
        known = {"document", "language", "signatureType"}
        if (lang is None or doc is None or doc is False or sig is False
                or sig not in (None, "PIT", "MPO")
                or any(local(c.tag) not in known for c in element)):
            return self.status_answer(op, 100, lang or "pl")
        try:
            data = base64.b64decode("".join(doc.split()), validate=True)
        except ValueError:
            return self.status_answer(op, 100, lang)
        if self._fault_now:
            return self.status_answer(op, 101, lang)
        ref, status = self.gateway.send(data, sig or "PIT")
        return self.status_answer(op, status, lang, ref=ref)

    def request_upo(self, element):
        op = "requestUPO"
        lang = self.language(element)
        ref = self.field(element, "refId")
        if lang is None or not ref or any(local(c.tag) not in ("refId", "language")
                                          for c in element):
            return self.status_answer(op, 100, lang or "pl")
        if self._fault_now:
            return self.status_answer(op, 102, lang)
        status, upo, detail, dup = self.gateway.poll(ref)
        if upo is not None:
            upo = escape(upo) if self.gateway.args.upo_escaped else cdata(upo)
        return self.status_answer(op, status, lang, detail=detail, upo=upo, duplicate=dup)

    # -- runtime configuration for tests

    def configure(self, body):
        try:
            changes = json.loads(body.decode("utf-8") or "{}")
            if not isinstance(changes, dict):
                raise ValueError("a JSON object expected")
            with self.gateway.lock:
                for k, v in changes.items():
                    if k not in self.gateway.config:
                        raise ValueError("unknown setting " + k)
                    if k == "fault" and v not in FAULTS:
                        raise ValueError("unknown fault " + str(v))
                    if k == "fault_on" and v not in FAULT_ON:
                        raise ValueError("unknown fault_on " + str(v))
                    self.gateway.config[k] = v
                if "fault" in changes or "fault_count" in changes:
                    self.gateway.faults_done = 0
                current = dict(self.gateway.config)
        except (ValueError, UnicodeDecodeError) as e:
            return self.answer(400, "%s\n" % e, "text/plain; charset=UTF-8")
        self.answer(200, json.dumps(current), "application/json; charset=UTF-8")


FAULTS = ("none", "slow", "garbage", "http500", "close", "soapfault", "resend", "repeat")
FAULT_ON = ("any", "sendUnsignDocument", "requestUPO")


def main(argv=None):
    p = argparse.ArgumentParser(description="Stand-in of the e-declarations gateway on "
                                "127.0.0.1 (SOAP 1.1 and 1.2).")
    p.add_argument("port", type=int, help="port to listen on; 0 lets the system choose")
    p.add_argument("--polls", type=int, default=1,
                   help="requestUPO calls answered with a waiting status before the final one "
                   "(default 1)")
    p.add_argument("--waiting", default="301",
                   help="waiting statuses for those polls in order, the last repeated, e.g. "
                   "301,302,303 (default 301)")
    p.add_argument("--schema", action="append", metavar="XSD|DIR",
                   help="form schema to validate against, chosen by target namespace; a folder "
                   "gives every .xsd in it; may be repeated. Without it forms are not "
                   "validated")
    p.add_argument("--catalog", metavar="FILE",
                   help="XML catalog resolving the schemas' imports (e.g. the program's "
                   "Repozytorium/catalog.xml)")
    p.add_argument("--taxpayers", action="append", metavar="FILE",
                   help="registry of known taxpayers, a line IDENTIFIER;ImiePierwsze;Nazwisko;"
                   "RRRR-MM-DD;Kwota each (# comments); without a registry any data pass")
    p.add_argument("--taxpayer", action="append", metavar="LINE",
                   help="one registry line given directly; may be repeated")
    p.add_argument("--forms", help="comma-separated KodFormularza values that may be filed "
                   "with authorisation data (default: %s)" % ",".join(ELIGIBLE_FORMS))
    p.add_argument("--state-dir", metavar="DIR",
                   help="keep received documents and their state here (default: memory only)")
    p.add_argument("--fault", choices=FAULTS, default="none",
                   help="fault to play: slow (wait --delay, then answer), garbage, http500, "
                   "close (drop the connection), soapfault, resend (send answers 101), repeat "
                   "(requestUPO answers 102)")
    p.add_argument("--fault-on", choices=FAULT_ON, default="any",
                   help="operation the fault applies to (default any)")
    p.add_argument("--fault-count", type=int, default=0,
                   help="play the fault for this many requests, then answer normally (0: always)")
    p.add_argument("--delay", type=float, default=30.0,
                   help="seconds a 'slow' answer waits (default 30)")
    p.add_argument("--lenient-action", action="store_true",
                   help="accept requests without a SOAP action (dispatch by the body element)")
    p.add_argument("--upo-escaped", action="store_true",
                   help="deliver the UPO as escaped text instead of a CDATA section")
    args = p.parse_args(argv)
    if args.polls < 0 or args.fault_count < 0 or args.delay < 0:
        p.error("--polls, --fault-count and --delay may not be negative")
    try:
        [int(c) for c in args.waiting.split(",") if c.strip()]
    except ValueError:
        p.error("--waiting takes status codes separated by commas")

    try:
        gateway = Gateway(args)
    except (OSError, ValueError, ET.ParseError, json.JSONDecodeError) as e:
        print("standin: %s" % e, file=sys.stderr)
        return 2

    class BoundHandler(Handler):
        pass

    BoundHandler.gateway = gateway
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), BoundHandler)
    except OSError as e:
        print("standin: cannot listen on 127.0.0.1:%d: %s" % (args.port, e), file=sys.stderr)
        return 2
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    log("listening on http://127.0.0.1:%d/uslugi/dokumenty" % server.server_address[1])

    def stop(signum, frame):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
    log("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
