import { useState, type KeyboardEvent } from 'react';
import { catalogue, type CatalogEntry } from '../../catalog/functions';
import { useI18n } from '../../i18n/I18n';
import { useEnsureThumbnail } from '../../thumbs/useEnsureThumbnail';
import { Dialog } from '../../ui/Dialog';
import { useServices } from '../../ui/services';
import './builder.css';
import { CommandForm } from './CommandForm';
import { TextLinkForm } from './TextLinkForm';
import type { BuilderEnv, CommandBuilderProps } from './types';

const wallClock = () => Date.now();

type Tab = 'command' | 'textLink';

/**
 * The command builder: makes the commands of a cue (one, or the seven of a transport group) and
 * its text links, and hands them to the cue editor. It sends nothing.
 */
export function CommandBuilder(props: CommandBuilderProps) {
  const { t } = useI18n();
  const { notify } = useServices();
  const [tab, setTab] = useState<Tab>('command');
  // Names and descriptions in the language the builder was opened in.
  const [entries] = useState<CatalogEntry[]>(() => catalogue(t));
  const ensure = useEnsureThumbnail(props.config.snapshot_proxy_enabled);
  const env: BuilderEnv = { ...props, notify, ensureThumbnail: ensure, now: wallClock };

  const { cue, mock } = props;
  const count = cue.vmixCommands?.length ?? 0;
  const mockNames = [
    mock.main ? t('vmixBuilder.mockMain') : '',
    mock.ads ? t('vmixBuilder.mockAds') : '',
  ]
    .filter(Boolean)
    .join(' ');

  // Escape closes the builder only: the cue editor below keeps its working copy.
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Escape') return;
    e.stopPropagation();
    props.onClose();
  };

  return (
    <div onKeyDown={onKeyDown}>
      <Dialog
        title={t('vmixBuilder.title')}
        onClose={props.onClose}
        className="builder-dialog"
        testId="command-builder"
        closeLabel={t('vmixBuilder.close')}
        modal
        initialFocus='[data-testid="builder-filter"]'
      >
        <div className="builder-context">
          <span data-testid="builder-time">
            {t('vmixBuilder.timeInfo', { time: cue.zeit ?? '', count })}
          </span>
          <span data-testid="builder-segment">
            {t('vmixBuilder.segmentInfo', { name: cue.beitrag, count })}
          </span>
          {mockNames ? (
            <span className="builder-mock" data-testid="builder-mock">
              {`${t('vmixBuilder.mockMode')} ${mockNames}`}
            </span>
          ) : null}
        </div>
        <div className="builder-tabs" role="tablist">
          {(['command', 'textLink'] as const).map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={tab === name}
              className={`builder-tab${tab === name ? ' on' : ''}`}
              data-testid={`builder-tab-${name}`}
              onClick={() => setTab(name)}
            >
              {t(`vmixBuilder.tabs.${name}`)}
            </button>
          ))}
        </div>
        {tab === 'command' ? (
          <CommandForm env={env} entries={entries} />
        ) : (
          <TextLinkForm env={env} entries={entries} />
        )}
      </Dialog>
    </div>
  );
}
