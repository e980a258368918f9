#!/usr/bin/env python3
"""The gateway stand-in, started as the tests start it: the filing road in both SOAP versions,
each rejection once, malformed requests, the faults a client is tested against, and a restart
on the same state folder."""

import base64
import hashlib
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(HERE, "standin.py")
FORM_XSD = os.path.join(HERE, "fixtures", "form.xsd")
UPO_XSD = os.path.join(HERE, "schemas", "mf-2.4-transcribed", "Potwierdzenie_UPO_v6.xsd")

SOAP = {11: "http://schemas.xmlsoap.org/soap/envelope/",
        12: "http://www.w3.org/2003/05/soap-envelope"}
GATE = "https://bramka.e-deklaracje.mf.gov.pl/xsd"
PERSON = ("<OsobaFizyczna><PESEL>12345678903</PESEL><ImiePierwsze>JAN</ImiePierwsze>"
          "<Nazwisko>KOWALSKI</Nazwisko><DataUrodzenia>1980-03-05</DataUrodzenia></OsobaFizyczna>")
COMPANY = "<OsobaNiefizyczna><NIP>5260250274</NIP><PelnaNazwa>ALFA SP. Z O.O.</PelnaNazwa>" \
          "</OsobaNiefizyczna>"


def declaration(first="Jan", kwota="1000.00", form="PIT-37", podmiot=PERSON, p1="100",
                auth=True):
    """A small declaration in the fixture schema's namespace with authorisation data as the
    root's last child, one line, UTF-8."""
    dane = ('<podp:DaneAutoryzujace xmlns:podp="http://e-deklaracje.mf.gov.pl/Repozytorium/'
            'Definicje/Podpis/"><podp:PESEL>12345678903</podp:PESEL><podp:ImiePierwsze>%s'
            '</podp:ImiePierwsze><podp:Nazwisko>Kowalski</podp:Nazwisko><podp:DataUrodzenia>'
            '1980-03-05</podp:DataUrodzenia><podp:Kwota>%s</podp:Kwota>'
            '</podp:DaneAutoryzujace>' % (first, kwota)) if auth else ""
    return ('<?xml version="1.0" encoding="UTF-8"?><Deklaracja xmlns="urn:sumaris:test:gateway-'
            'form"><Naglowek><KodFormularza kodSystemowy="%s (29)" wersjaSchemy="1-0E">%s'
            '</KodFormularza><WariantFormularza>29</WariantFormularza><Rok>2022</Rok>'
            '<KodUrzedu>1435</KodUrzedu></Naglowek><Podmiot1 rola="Podatnik">%s</Podmiot1>'
            '<PozycjeSzczegolowe><P_1>%s</P_1></PozycjeSzczegolowe><Pouczenia>1</Pouczenia>%s'
            '</Deklaracja>' % (form, form, podmiot, p1, dane)).encode("utf-8")


class StandIn:
    def __init__(self, *args):
        self.proc = subprocess.Popen([sys.executable, STANDIN, "0", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.port = int(self.proc.stdout.readline())

    def stop(self):
        self.proc.terminate()
        try:
            return self.proc.wait(timeout=10)
        finally:
            self.proc.stdout.close()

    def http(self, method, path, body=None, headers=None, timeout=10):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request(method, path, body, headers or {})
            r = c.getresponse()
            return r.status, r.getheader("Content-Type"), r.read()
        finally:
            c.close()

    def soap(self, operation, inner, version=11, action=None, ctype=None, envelope_ns=None,
             timeout=10):
        action = "urn:" + operation if action is None else action
        body = ('<?xml version="1.0" encoding="UTF-8"?><e:Envelope xmlns:e="%s" xmlns:x="%s">'
                "<e:Header/><e:Body><x:%s>%s</x:%s></e:Body></e:Envelope>"
                % (envelope_ns or SOAP[version], GATE, operation, inner, operation))
        if version == 11:
            headers = {"Content-Type": ctype or "text/xml; charset=UTF-8"}
            if action:
                headers["SOAPAction"] = '"%s"' % action
        else:
            headers = {"Content-Type": ctype or 'application/soap+xml; charset=UTF-8; action="%s"'
                       % action}
        return self.http("POST", "/uslugi/dokumenty", body.encode("utf-8"), headers, timeout)

    def send(self, document, version=11, extra=""):
        status, ctype, body = self.soap("sendUnsignDocument", "<x:document>%s</x:document>%s"
                                        % (base64.b64encode(document).decode(), extra), version)
        return answer(status, body, version)

    def upo(self, ref, version=11, language=None):
        lang = "<x:language>%s</x:language>" % language if language else ""
        status, ctype, body = self.soap("requestUPO", "<x:refId>%s</x:refId>%s" % (ref, lang),
                                        version)
        return answer(status, body, version)

    def configure(self, **settings):
        status, _, body = self.http("POST", "/_standin/config", json.dumps(settings).encode())
        assert status == 200, body


def answer(http_status, body, version):
    """The response element's fields of a SOAP answer as a dict (strings)."""
    assert http_status == 200, (http_status, body)
    root = ET.fromstring(body)
    assert root.tag == "{%s}Envelope" % SOAP[version], root.tag
    response = root.find("{%s}Body" % SOAP[version])[0]
    return {c.tag.split("}")[1]: c.text for c in response}


class GatewayStandInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        registry = os.path.join(cls.tmp.name, "taxpayers.txt")
        with open(registry, "w", encoding="utf-8") as f:
            f.write("# PESEL;ImiePierwsze;Nazwisko;DataUrodzenia;Kwota\n"
                    "12345678903;Jan;Kowalski;1980-03-05;1000\n")
        cls.state = os.path.join(cls.tmp.name, "state")
        cls.gw = StandIn("--polls", "2", "--waiting", "301,302", "--schema", FORM_XSD,
                         "--taxpayers", registry, "--state-dir", cls.state)

    @classmethod
    def tearDownClass(cls):
        cls.gw.stop()
        cls.tmp.cleanup()

    def setUp(self):
        self.gw.configure(fault="none", fault_on="any", fault_count=0, polls=2)

    def poll_to_end(self, ref, version=11):
        seen = []
        for _ in range(5):
            a = self.gw.upo(ref, version)
            seen.append(int(a["status"]))
            if seen[-1] not in (301, 302):
                return seen, a
        self.fail("no final status: %s" % seen)

    def test_wsdl_names_the_stand_in_and_its_schema_is_served(self):
        status, ctype, wsdl = self.gw.http("GET", "/uslugi/dokumenty?wsdl")
        self.assertEqual(200, status)
        addresses = re.findall(rb'address location="([^"]*)"', wsdl)
        self.assertEqual([b"http://127.0.0.1:%d/uslugi/dokumenty" % self.gw.port] * 2,
                         addresses)
        with open(os.path.join(HERE, "schemas", "j-deklaracje", "GateService.xsd"), "rb") as f:
            self.assertEqual(f.read(), self.gw.http("GET", "/uslugi/GateService.xsd")[2])

    def test_a_declaration_is_filed_and_its_upo_made_in_both_soap_versions(self):
        for version in (11, 12):
            with self.subTest(soap=version):
                doc = declaration(kwota="1000.00" if version == 11 else "1000")
                sent = self.gw.send(doc, version)
                self.assertEqual("301", sent["status"])
                self.assertRegex(sent["refId"], "^[0-9a-f]{32}$")
                seen, final = self.poll_to_end(sent["refId"], version)
                self.assertEqual([301, 302, 200], seen)
                self.assertEqual("Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO",
                                 final["statusOpis"])
                self.check_upo(final["upo"], sent["refId"], doc)

    def check_upo(self, upo, ref, doc):
        self.assertTrue(upo.startswith('<?xml version="1.0" encoding="UTF-8"?><ds:Signature'))
        p = ET.fromstring(upo.encode("utf-8")).find(".//Potwierdzenie")
        fields = {c.tag: c.text for c in p}
        self.assertEqual(ref, fields["NumerReferencyjny"])
        self.assertEqual("1435", fields["KodUrzedu"])
        self.assertEqual("PIT-37", fields["KodFormularza"])
        self.assertEqual("12345678903", fields["PESEL1"])
        sha1 = base64.b64encode(hashlib.sha1(doc).digest()).decode()
        self.assertTrue(fields["SkrotDokumentu"].startswith(sha1 + " ["))
        self.assertEqual(hashlib.md5(doc).hexdigest().upper(), fields["SkrotZlozonejStruktury"])
        # The receipt proper validates against the published UPO schema.
        with tempfile.NamedTemporaryFile(suffix=".xml") as f:
            f.write(ET.tostring(p, encoding="utf-8"))
            f.flush()
            r = subprocess.run(["xmllint", "--noout", "--schema", UPO_XSD, f.name],
                               capture_output=True, text=True)
        self.assertEqual(0, r.returncode, r.stderr)

    def test_a_duplicate_gets_the_originals_upo(self):
        doc = declaration(p1="777")
        first = self.gw.send(doc)
        original = self.poll_to_end(first["refId"])[1]
        again = self.gw.send(doc)
        self.assertNotEqual(first["refId"], again["refId"])
        final = self.poll_to_end(again["refId"])[1]
        self.assertEqual("200", final["status"])
        self.assertIn("duplikatem", final["statusOpis"])
        self.assertEqual(original["upo"], final["upo"])

    def test_each_rejection(self):
        cases = [
            (declaration(p1="abc"), 401, "'abc' is not a valid value"),
            (declaration(kwota="12,50"), 401, "Kwota"),
            (declaration(auth=False), 409, "DaneAutoryzujace"),
            (declaration(first="Janusz"), 412, "niezgodność danych autoryzujących"),
            (declaration(kwota="999.99"), 414, "błąd w danych autoryzujących"),
            (declaration(form="DZ-1"), 418, "podpisu kwalifikowanego"),
            (declaration(podmiot=COMPANY), 422, "osobą fizyczną"),
            (b"<Deklaracja><niedomkniety></Deklaracja>", 401, "mismatched tag"),
            (declaration().replace(b'"UTF-8"', b'"windows-1250"'), 401, "UTF-8"),
        ]
        for doc, status, text in cases:
            with self.subTest(status=status, text=text):
                sent = self.gw.send(doc)
                self.assertEqual("301", sent["status"])
                seen, final = self.poll_to_end(sent["refId"])
                self.assertEqual(status, seen[-1])
                self.assertIn(text, final["statusOpis"])
                self.assertIsNone(final.get("upo"))
        self.assertEqual("300", self.gw.upo("0" * 32)["status"])

    def test_malformed_requests_get_a_fault_or_status_100_and_the_server_lives_on(self):
        faults = [
            dict(operation="sendUnsignDocument", inner="<x:document>", version=11),
            dict(operation="requestUPO", inner="<x:refId>1</x:refId>", version=11,
                 envelope_ns=SOAP[12]),
            dict(operation="requestUPO", inner="<x:refId>1</x:refId>", version=12,
                 action="urn:sendUnsignDocument"),
            dict(operation="requestUPO", inner="<x:refId>1</x:refId>", version=11, action=""),
            dict(operation="sendDocument", inner="<x:document>AA==</x:document>", version=12),
        ]
        for case in faults:
            with self.subTest(**case):
                status, ctype, body = self.gw.soap(**case)
                self.assertEqual(500, status)
                v = case["version"]
                self.assertIsNotNone(ET.fromstring(body).find(".//{%s}Fault" % SOAP[v]))
        for inner in ("<x:document>not base64!</x:document>",
                      "<x:document>AA==</x:document><x:language>fr</x:language>"):
            with self.subTest(inner=inner):
                a = answer(*self.gw.soap("sendUnsignDocument", inner)[::2], 11)
                self.assertEqual("100", a["status"])
                self.assertNotIn("refId", a)
        self.assertEqual("301", self.gw.send(declaration(p1="5"))["status"])

    def test_configured_faults(self):
        ref = self.gw.send(declaration(p1="6"))["refId"]
        self.gw.configure(fault="http500", fault_count=1)
        self.assertEqual(500, self.gw.soap("requestUPO", "<x:refId>%s</x:refId>" % ref)[0])
        self.assertEqual("301", self.gw.upo(ref)["status"])  # one fault, then normal again

        self.gw.configure(fault="garbage", fault_on="requestUPO")
        status, _, body = self.gw.soap("requestUPO", "<x:refId>%s</x:refId>" % ref)
        self.assertEqual(200, status)
        self.assertRaises(ET.ParseError, ET.fromstring, body)
        self.assertEqual("301", self.gw.send(declaration(p1="7"))["status"])  # send unaffected

        self.gw.configure(fault="close", fault_on="any")
        self.assertRaises((http.client.HTTPException, OSError), self.gw.upo, ref)

        self.gw.configure(fault="slow", delay=2)
        self.assertRaises(socket.timeout, self.gw.soap, "requestUPO",
                          "<x:refId>%s</x:refId>" % ref, timeout=0.5)

        self.gw.configure(fault="resend")
        self.assertEqual({"status": "101"}, {k: v for k, v in self.gw.send(
            declaration(p1="8")).items() if k != "statusOpis"})
        self.gw.configure(fault="repeat")
        self.assertEqual("102", self.gw.upo(ref)["status"])

    def test_sigterm_ends_it_and_a_restart_keeps_the_documents(self):
        gw = StandIn("--polls", "0", "--state-dir", os.path.join(self.tmp.name, "restart"))
        doc = declaration(p1="9")
        ref = gw.send(doc)["refId"]
        self.assertEqual(0, gw.stop())
        again = StandIn("--polls", "0", "--state-dir", os.path.join(self.tmp.name, "restart"))
        try:
            final = again.upo(ref, 12, language="en")
            self.assertEqual("200", final["status"])
            self.assertEqual("Document processed correctly, fetch the UPO", final["statusOpis"])
            self.check_upo(final["upo"], ref, doc)
        finally:
            again.stop()


if __name__ == "__main__":
    unittest.main()
