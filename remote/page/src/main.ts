import { TabletApp } from './app';

new TabletApp({ doc: document, win: window, fetch: window.fetch.bind(window) }).start();
