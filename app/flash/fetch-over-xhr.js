// Replaces window.fetch before Ruffle loads: this browser's fetch() refuses the page's own
// scheme, XMLHttpRequest does not. Ruffle's own files are read directly; every other
// address (the movie, its sounds and variables, and any address of this scheme a movie
// might name) is handed to the program as sonivo-flash://player/fetch?s=...&u=...&m=...,
// where the movie sandbox judges it and the program's HTTP code makes it. The session
// (SONIVO_HOSTING, set by the hosting page or handed to it later) tells the program whose
// movie asks; a page that has none yet asks nothing but Ruffle's files.
(function () {
  "use strict";
  const OWN = "sonivo-flash:";
  const RUFFLE_FILES = OWN + "//player/ruffle/";

  function base64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  async function bytes_of(body) {
    if (body === undefined || body === null) {
      return null;
    }
    if (body instanceof ArrayBuffer) {
      return new Uint8Array(body);
    }
    if (ArrayBuffer.isView(body)) {
      return new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
    }
    if (body instanceof Blob) {
      return new Uint8Array(await body.arrayBuffer());
    }
    return new TextEncoder().encode(String(body));
  }

  window.fetch = async function (input, init) {
    init = init || {};
    let address = input;
    let method = "GET";
    let headers = new Headers();
    let body = null;
    if (input instanceof Request) {
      address = input.url;
      method = input.method;
      headers = new Headers(input.headers);
      if (method !== "GET" && method !== "HEAD") {
        body = new Uint8Array(await input.arrayBuffer());
      }
    }
    if (init.method) {
      method = String(init.method).toUpperCase();
    }
    if (init.headers) {
      headers = new Headers(init.headers);
    }
    if (init.body !== undefined && init.body !== null) {
      body = await bytes_of(init.body);
    }
    const absolute = new URL(String(address), document.baseURI);
    let target = absolute.href;
    if (!(absolute.href.startsWith(RUFFLE_FILES) && !absolute.search)) {
      if (SONIVO_HOSTING.session === null) {
        throw new TypeError("Failed to fetch");
      }
      const field = function (name, value) {
        return "&" + name + "=" + encodeURIComponent(value);
      };
      target = OWN + "//player/fetch?" + field("s", SONIVO_HOSTING.session).slice(1) +
               field("u", absolute.href) + field("m", method);
      const movie = SONIVO_HOSTING.movie;
      if (movie !== null && absolute.href === new URL(movie, document.baseURI).href) {
        target += field("k", "movie");
      }
      if (body) {
        target += field("t", headers.get("Content-Type") || "") + field("b", base64(body));
      }
      // Headers of the movie's own (the body's type aside) travel as lines; the program
      // sends them only where the target consents.
      const own = [];
      headers.forEach(function (value, name) {
        if (name.toLowerCase() !== "content-type") {
          own.push(name + ": " + value);
        }
      });
      if (own.length > 0) {
        target += field("h", JSON.stringify(own));
      }
    }
    return new Promise(function (resolve, reject) {
      const request = new XMLHttpRequest();
      request.open("GET", target);
      request.responseType = "arraybuffer";
      request.onload = function () {
        const type = request.getResponseHeader("Content-Type");
        const response = new Response(method === "HEAD" ? null : request.response, {
          status: request.status || 200,
          headers: type ? { "Content-Type": type } : {},
        });
        // Ruffle takes the movie's own address (and its query, the movie's parameters)
        // from the answer.
        Object.defineProperty(response, "url", { value: absolute.href });
        resolve(response);
      };
      request.onerror = request.onabort = function () {
        reject(new TypeError("Failed to fetch"));
      };
      if (init.signal) {
        init.signal.addEventListener("abort", function () {
          request.abort();
        });
      }
      request.send();
    });
  };
})();
