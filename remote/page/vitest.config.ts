import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    environment: 'jsdom',
    include: ['src/**/__tests__/**/*.test.ts'],
    restoreMocks: true,
    unstubGlobals: true,
  },
});
