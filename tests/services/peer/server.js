'use strict';
// The online registers for the service tests: three SOAP services (sign-in, enterprise information,
// the platform's data exchange) on 127.0.0.1, answering from the files in fixtures/.
// Usage: node server.js --journal FILE [--cert PEM --key PEM]
// Prints one line "http=PORT https=PORT" (https=0 without a certificate) once it listens.
const fs = require('fs');
const http = require('http');
const https = require('https');
const path = require('path');
const soap = require('soap');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

const NS_AUTH = 'http://tempuri.org/';
const NS_ENTERPRISE = 'http://tempuri.org/';
const NS_EXCHANGE = 'http://peer.test/dataExchange';
const CALLER_ID = '3c9a7e21d05b6f48a2e9c71d40b8e35a';
const USER = 'alice';
const PASSWORD = 's3cret-Pw!';
const SLOW_MS = 10000;
const BUSY_ID = '110101197503030033';

const fixture = (name) => fs.readFileSync(path.join(__dirname, 'fixtures', name + '.xml'), 'utf8');

// A document/literal WSDL with one string result per operation.
function wsdl({ service, port, ns, action, result, ops, address }) {
  const el = (name, params) =>
    `<s:element name="${name}"><s:complexType><s:sequence>` +
    params.map(([n, t]) => `<s:element minOccurs="0" maxOccurs="1" name="${n}" type="s:${t}"/>`).join('') +
    `</s:sequence></s:complexType></s:element>`;
  const types = ops.map(([op, params]) => el(op, params) + el(op + 'Response', [[result(op), 'string']])).join('');
  const messages = ops.map(([op]) =>
    `<wsdl:message name="${op}SoapIn"><wsdl:part name="parameters" element="tns:${op}"/></wsdl:message>` +
    `<wsdl:message name="${op}SoapOut"><wsdl:part name="parameters" element="tns:${op}Response"/></wsdl:message>`).join('');
  const portOps = ops.map(([op]) =>
    `<wsdl:operation name="${op}"><wsdl:input message="tns:${op}SoapIn"/><wsdl:output message="tns:${op}SoapOut"/></wsdl:operation>`).join('');
  const bindOps = ops.map(([op]) =>
    `<wsdl:operation name="${op}"><soap:operation soapAction="${action ? ns + op : ''}" style="document"/>` +
    `<wsdl:input><soap:body use="literal"/></wsdl:input><wsdl:output><soap:body use="literal"/></wsdl:output></wsdl:operation>`).join('');
  return `<?xml version="1.0" encoding="utf-8"?>
<wsdl:definitions xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/" xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/"
  xmlns:soap12="http://schemas.xmlsoap.org/wsdl/soap12/" xmlns:s="http://www.w3.org/2001/XMLSchema"
  xmlns:tns="${ns}" targetNamespace="${ns}">
<wsdl:types><s:schema elementFormDefault="qualified" targetNamespace="${ns}">${types}</s:schema></wsdl:types>
${messages}
<wsdl:portType name="${port}Type">${portOps}</wsdl:portType>
<wsdl:binding name="${port}Binding" type="tns:${port}Type"><soap:binding transport="http://schemas.xmlsoap.org/soap/http"/>${bindOps}</wsdl:binding>
<wsdl:service name="${service}">
<wsdl:port name="${port}12" binding="tns:${port}Binding"><soap12:address location="${address}/soap12-not-here"/></wsdl:port>
<wsdl:port name="${port}" binding="tns:${port}Binding"><soap:address location="${address}"/></wsdl:port>
</wsdl:service>
</wsdl:definitions>`;
}

// Every request as it arrived, one JSON line each, so the tests can see headers and envelopes.
function journal(req) {
  if (!args.journal) return;
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    const entry = { method: req.method, url: req.url, soapAction: req.headers.soapaction ?? null,
      contentType: req.headers['content-type'] ?? null, body: Buffer.concat(chunks).toString('utf8') };
    fs.appendFileSync(args.journal, JSON.stringify(entry) + '\n');
  });
}

const fault = (text) => { throw { Fault: { faultcode: 'soap:Server', faultstring: text } }; };
const later = (cb, value) => setTimeout(() => cb(value), SLOW_MS);

// The answers, chosen by user name (or identity number): the special names exercise failures.
function answer(who, normal) {
  switch (who) {
    case 'fault': fault('服务内部错误');
    case 'malformed': return fixture('malformed');
    default: return normal();
  }
}
function reply(result, who, normal, cb) {
  if (who === 'slow') return later(cb, { [result]: normal() });
  cb({ [result]: answer(who, normal) });
}

function services() {
  const result = (op) => op + 'Result';
  return {
    auth: {
      Authorization: { AuthorizationSoap: {
        Login({ username, pwd }, cb) {
          // A careless service that repeats what it was sent in its fault.
          if (username === 'echo') fault(`口令 ${pwd} 不对`);
          reply('LoginResult', username, () => fixture(username === USER && pwd === PASSWORD ? 'login-ok' : 'login-refused'), cb);
        },
      } },
    },
    enterprise: {
      EnterpriseInfoService: { EnterpriseInfoServiceSoap: {
        GetEnterAptitudeList({ username }, cb) {
          reply(result('GetEnterAptitudeList'), username, () => fixture(username === USER ? 'aptitudes' : 'aptitudes-refused'), cb);
        },
        GetProjectManagerListByUsername({ username, position }, cb) {
          if (String(position) !== '0') fault('position must be 0');
          reply(result('GetProjectManagerListByUsername'), username, () => fixture(username === USER ? 'managers' : 'managers-refused'), cb);
        },
        GetProjectManagerListByEnterpriseId() { fault('not offered'); },
        GetPersonAptitudeList() { fault('not offered'); },
      } },
    },
    exchange: {
      dataExchange: { dataExchangeHttpPort: {
        getPersonSignInfo({ in0, in1 }, cb) {
          if (in0 !== CALLER_ID) fault('unknown caller');
          reply('out', in1, () => fixture(in1 === BUSY_ID ? 'sign-info-busy' : 'sign-info-free'), cb);
        },
      } },
    },
  };
}

const defs = {
  auth: { path: '/webservice/authorization.asmx', service: 'Authorization', port: 'AuthorizationSoap',
    ns: NS_AUTH, action: true, result: (op) => op + 'Result', ops: [['Login', [['username', 'string'], ['pwd', 'string']]]] },
  enterprise: { path: '/Webservice/EnterpriseInfoService.asmx', service: 'EnterpriseInfoService',
    port: 'EnterpriseInfoServiceSoap', ns: NS_ENTERPRISE, action: true, result: (op) => op + 'Result',
    ops: [['GetEnterAptitudeList', [['username', 'string']]],
      ['GetProjectManagerListByUsername', [['username', 'string'], ['position', 'int']]],
      ['GetProjectManagerListByEnterpriseId', [['enterpriseId', 'string'], ['position', 'int']]],
      ['GetPersonAptitudeList', [['managerId', 'string']]]] },
  exchange: { path: '/JxWebService/services/dataExchange', service: 'dataExchange', port: 'dataExchangeHttpPort',
    ns: NS_EXCHANGE, action: false, result: () => 'out',
    ops: [['getPersonSignInfo', [['in0', 'string'], ['in1', 'string']]]] },
};

// Paths that are not services: a reply that is not XML, and everything else 404.
function other(req, res) {
  req.resume();
  req.on('end', () => {
    if (req.url.startsWith('/broken')) {
      res.writeHead(200, { 'Content-Type': 'text/xml; charset=utf-8' });
      res.end('<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><Login');
    } else {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
    }
  });
}

function serve(server, scheme) {
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', async () => {
      const base = `${scheme}://127.0.0.1:${server.address().port}`;
      const impl = services();
      // One service at a time: each takes over the listeners that are there when its WSDL is read.
      for (const [key, d] of Object.entries(defs))
        await new Promise((ready) => soap.listen(server,
          { path: d.path, services: impl[key], xml: wsdl({ ...d, address: base + d.path }), callback: ready }));
      server.prependListener('request', journal);
      resolve(server.address().port);
    });
  });
}

(async () => {
  const httpPort = await serve(http.createServer(other), 'http');
  let httpsPort = 0;
  if (args.cert && args.key)
    httpsPort = await serve(https.createServer({ cert: fs.readFileSync(args.cert), key: fs.readFileSync(args.key) }, other), 'https');
  process.stdout.write(`http=${httpPort} https=${httpsPort}\n`);
})();
// The test that started us closes our standard input when it ends.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
